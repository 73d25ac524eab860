// SPDX-License-Identifier: GPL-3.0-or-later
#include "form_memory.h"

#include "page_script.h"
#include "platform/program_paths.h"
#include "qt_text.h"
#include "shell/shell_interfaces.h"
#include "window_log.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

// resources/window/form_memory.js, compiled in.
extern const unsigned char* const farewise_form_memory_script_data;
extern const std::size_t farewise_form_memory_script_size;

namespace {

// The page's texts are a form and a route: a few hundred bytes.
constexpr int kLongestPageText = 8192;

// Keeps at most the first 8192 UTF-16 units, then converts them to a UTF-8 std::string, so a
// longer text reaches the JSON readers cut off at that point.
std::string PageText(const QString& text) { return text.left(kLongestPageText).toStdString(); }

} // namespace

CFormMemory::CFormMemory(const IClock* clock, QObject* parent)
    : QObject(parent)
    , m_pClock(clock)
{
    // The file is read once, here; a failed read is only logged, and m_memory stays as
    // LoadSearchMemory left it.
    const Status loaded = LoadSearchMemory(QFile::encodeName(FilePath()).toStdString(), &m_memory);
    if (!loaded)
        qCWarning(lcWindow) << "the last search is not remembered as it was:" << loaded.Message().c_str();
}

QString CFormMemory::FilePath() { return QStringFromPath(UserStateDir()) + QStringLiteral("/search_form.json"); }

void CFormMemory::Install(QWebChannel* channel, QWebEnginePage* page)
{
    channel->registerObject(QStringLiteral("formMemory"), this);
    InsertPageScript(page, QStringLiteral("farewise-form-memory"),
        EmbeddedText(farewise_form_memory_script_data, farewise_form_memory_script_size));
}

// The clock's Today() goes in with the memory, so the JSON given to the page depends on the day it
// is asked for.
QString CFormMemory::PageJson() const { return QString::fromStdString(PageMemoryJson(m_memory, m_pClock->Today())); }

void CFormMemory::offer(const QString& formJson)
{
    // Each offer replaces the one before; a form that does not parse empties m_offered, so a
    // following OnSearchAccepted remembers nothing.
    m_offered = FormFromJson(PageText(formJson));
    if (!m_offered)
        qCDebug(lcWindow) << "a form the window does not keep:" << formJson.left(200);
}

void CFormMemory::star(const QString& routeJson, bool starred)
{
    const auto route = RouteFromJson(PageText(routeJson));
    // The file is written and routesChanged emitted only when the route parses and Star reports
    // true.
    if (!route || !m_memory.Star(*route, starred))
        return;
    Save();
    emit routesChanged(QString::fromStdString(RoutesJson(m_memory)));
}

void CFormMemory::OnSearchAccepted()
{
    // Nothing is kept without a standing offer (none made, dropped or unparsed); resetting it
    // afterwards stops the same form being remembered twice.
    if (!m_offered)
        return;
    m_memory.Remember(*m_offered);
    m_offered.reset();
    Save();
    emit routesChanged(QString::fromStdString(RoutesJson(m_memory)));
}

void CFormMemory::Save()
{
    // A file that cannot be written costs the next start its form, nothing
    // else: the search goes on and the traveller is not interrupted.
    const Status saved = SaveSearchMemory(QFile::encodeName(FilePath()).toStdString(), m_memory);
    if (!saved)
        qCWarning(lcWindow) << "cannot remember the search:" << saved.Message().c_str();
}
