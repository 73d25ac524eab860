// SPDX-License-Identifier: GPL-3.0-or-later
#include "web_page.h"

#include "qt_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QVariantMap>
#include <QWebEngineScript>

// Turns a call by name into one script in which the function name and the arguments arrive as a
// JSON array literal, as data rather than script text; the wrapper looks the name up on window,
// applies it and returns ok or the error as an object. CallJScript hands that script to the bound
// page and, when the result returns, records any error in m_strError and calls done; the shorter
// overloads only pack their arguments into a vector.
QString CWebPage::CallScriptText(const std::string& function, const std::vector<std::string>& args)
{
    QJsonArray call;
    call.append(QStringFromGbk(function));
    QJsonArray list;
    for (const std::string& a : args)
        list.append(QStringFromGbk(a));
    call.append(list);
    QString json = QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact));
    // Valid JSON, but not a valid string literal in older script engines.
    json.replace(QChar(0x2028), QStringLiteral("\\u2028")).replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return QStringLiteral("(function (call) {"
                          "  var f = window[call[0]];"
                          "  if (typeof f !== 'function') return {ok: false, error: 'Unknown name: ' + call[0]};"
                          "  try { f.apply(window, call[1]); return {ok: true}; }"
                          "  catch (e) { return {ok: false, error: String(e)}; }"
                          "})(%1)")
        .arg(json);
}

bool CWebPage::CallJScript(
    const std::string& function, const std::vector<std::string>& args, std::function<void(bool ok)> done)
{
    if (m_pDoc.isNull()) {
        ShowError("NULL pointer");
        ShowError("Cannot GetScript");
        return false;
    }
    // The result callback may run after this object is gone; the weak copy expires with m_pAlive,
    // and the callback then returns without touching this.
    std::weak_ptr<bool> alive = m_pAlive;
    m_pDoc->runJavaScript(CallScriptText(function, args), QWebEngineScript::MainWorld,
        [this, alive, done = std::move(done)](const QVariant& result) {
            if (alive.expired())
                return;
            const QVariantMap reply = result.toMap();
            const bool ok = reply.value(QStringLiteral("ok")).toBool();
            if (!ok) {
                QString why = reply.value(QStringLiteral("error")).toString();
                // A result that is not an object gives an empty map, so ok is false and the error
                // empty, recorded as No result.
                ShowError(GbkFromQString(why.isEmpty() ? QStringLiteral("No result") : why));
            }
            if (done)
                done(ok);
        });
    return true;
}

bool CWebPage::CallJScript(const std::string& function, const std::string& a1, std::function<void(bool ok)> done)
{
    return CallJScript(function, std::vector<std::string> { a1 }, std::move(done));
}

bool CWebPage::CallJScript(const std::string& function, const std::string& a1, const std::string& a2,
    const std::string& a3, std::function<void(bool ok)> done)
{
    return CallJScript(function, std::vector<std::string> { a1, a2, a3 }, std::move(done));
}

void CWebPage::ShowError(const std::string& text) { m_strError = "JSCall Error:\n" + text; }
