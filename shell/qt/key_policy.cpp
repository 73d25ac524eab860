// SPDX-License-Identifier: GPL-3.0-or-later
#include "key_policy.h"

#include <QKeyEvent>

KeyVerdict JudgeWindowKey(const QKeyEvent& key, const QString& focusedId)
{
    // Backspace edits only the two city fields: anywhere else it is kept from
    // the page. Before the page has told where its focus is, it goes on.
    if (key.key() == Qt::Key_Backspace && !focusedId.isNull() && focusedId != QLatin1String("fromCity")
        && focusedId != QLatin1String("toCity"))
        return KeyVerdict::kSwallow;
    if (key.key() == Qt::Key_F5)
        return KeyVerdict::kSwallow;
    const Qt::KeyboardModifiers mods = key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (mods == Qt::ControlModifier && key.key() == Qt::Key_W)
        return KeyVerdict::kCloseWindow;
    if (mods == Qt::ControlModifier && key.key() == Qt::Key_Q)
        return KeyVerdict::kQuit;
    if ((key.modifiers() & Qt::AltModifier) && (key.key() == Qt::Key_Left || key.key() == Qt::Key_Right))
        return KeyVerdict::kSwallow;
    return KeyVerdict::kPass;
}
