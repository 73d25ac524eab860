// SPDX-License-Identifier: GPL-3.0-or-later
// The script bridge: calls a global function of the window's page by name with
// text arguments. Arguments travel JSON-encoded, never pasted into script text.
#pragma once
#include <QPointer>
#include <QWebEnginePage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWebPage {
public:
    CWebPage() = default;
    virtual ~CWebPage() = default;
    CWebPage(const CWebPage&) = delete;
    CWebPage& operator=(const CWebPage&) = delete;

    // Once, when the window's own page has completed.
    void Bind(QWebEnginePage* page) { m_pDoc = page; }
    bool IsBound() const { return !m_pDoc.isNull(); }

    // The engine runs scripts asynchronously: true means the call was handed to
    // the page. Whether the function existed and ran arrives later, in `done`
    // (if given) and, on failure, in m_strError. Not bound: false at once.
    bool CallJScript(
        const std::string& function, const std::vector<std::string>& args, std::function<void(bool ok)> done = {});
    bool CallJScript(const std::string& function, const std::string& a1, std::function<void(bool ok)> done = {});
    bool CallJScript(const std::string& function, const std::string& a1, const std::string& a2, const std::string& a3,
        std::function<void(bool ok)> done = {});

    void ShowError(const std::string& text);

    // The last error, always beginning "JSCall Error:\n" (GBK); written, never shown.
    std::string m_strError;

    // The script that calls `function` with `args` (GBK), as the page runs it.
    static QString CallScriptText(const std::string& function, const std::vector<std::string>& args);

private:
    QPointer<QWebEnginePage> m_pDoc;
    // Guards the callbacks of calls still under way against this object's end.
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};
