// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qt/key_policy.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

// Each row pairs a key, its modifiers and the page's reported focus with the verdict
// JudgeWindowKey must give. In the table, Backspace passes only in the two city fields or when no
// focus is reported. F5 and Alt with Left or Right are swallowed, and Ctrl+W and Ctrl+Q close or
// quit only without Shift.
TEST(KeyPolicy, KeysABrowserWouldActOnNeverReachThePage)
{
    const QString none; // the page has not said where its focus is
    // focus separates a null QString (none) from an empty one: Backspace passes with none but is
    // swallowed with "".
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QString focus;
        KeyVerdict verdict;
    } const cases[] = {
        { Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("fromCity"), KeyVerdict::kPass },
        { Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("toCity"), KeyVerdict::kPass },
        { Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("date"), KeyVerdict::kSwallow },
        { Qt::Key_Backspace, Qt::NoModifier, QStringLiteral(""), KeyVerdict::kSwallow },
        { Qt::Key_Backspace, Qt::NoModifier, none, KeyVerdict::kPass },
        { Qt::Key_F5, Qt::NoModifier, none, KeyVerdict::kSwallow },
        { Qt::Key_W, Qt::ControlModifier, none, KeyVerdict::kCloseWindow },
        { Qt::Key_Q, Qt::ControlModifier, none, KeyVerdict::kQuit },
        { Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, none, KeyVerdict::kPass },
        { Qt::Key_W, Qt::NoModifier, none, KeyVerdict::kPass },
        { Qt::Key_Left, Qt::AltModifier, none, KeyVerdict::kSwallow },
        { Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier, none, KeyVerdict::kSwallow },
        { Qt::Key_Left, Qt::NoModifier, none, KeyVerdict::kPass },
    };
    for (const Case& c : cases) {
        // Only key presses are judged; the streamed key code, modifier bits and focus name the
        // failing row.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(JudgeWindowKey(event, c.focus), c.verdict)
            << c.key << " " << c.mods.toInt() << " " << c.focus.toStdString();
    }
}
