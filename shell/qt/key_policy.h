// SPDX-License-Identifier: GPL-3.0-or-later
// Which keys the window's page may have: the keys a browser would act on
// (reload, history, closing) must not reach a page that is a program.
#pragma once
#include <QString>

class QKeyEvent;

enum class KeyVerdict {
    kPass, // the page has it
    kSwallow, // kept from the page
    kCloseWindow, // kept from the page; the window closes
    kQuit, // kept from the page; the window closes and the program ends
};

// `focusedId`: the id of the page's focused element ("" for one without an id,
// null before the page said where its focus is).
KeyVerdict JudgeWindowKey(const QKeyEvent& key, const QString& focusedId);
