// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own words in the window's dialogs are Chinese, like the program's.
#include "shell/qt/qt_translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(QtTranslations, DialogButtonsSpeakChinese)
{
    const QString catalog = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm");
    if (!QFileInfo::exists(catalog))
        GTEST_SKIP() << "no Qt translations installed (qt6-translations-l10n): " << catalog.toStdString();
    EXPECT_GE(InstallQtTranslations(), 1);
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("取消"));
    // "是(&Y)": the catalog keeps a mnemonic.
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
}
