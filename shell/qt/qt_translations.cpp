// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

int InstallQtTranslations()
{
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object there is nothing to install into, so the result is 0.
    if (app == nullptr)
        return 0;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    int installed = 0;
    for (const QString& catalog : { QStringLiteral("qtbase_zh_CN"), QStringLiteral("qtwebengine_zh_CN") }) {
        // A translator that loaded and installed belongs to the application and lives as long as
        // it does; one that failed is deleted at once.
        auto* translator = new QTranslator(app);
        if (translator->load(catalog, folder) && QCoreApplication::installTranslator(translator))
            ++installed;
        else
            delete translator;
    }
    // The result is between 0 and 2, one for each catalog.
    return installed;
}
