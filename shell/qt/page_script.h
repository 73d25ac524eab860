// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

// The window page's scripts run once the document is ready, in the page's own
// world (where the web channel is), and never in its result frames.
inline void InsertPageScript(QWebEnginePage* page, const QString& name, const QString& source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);
}
