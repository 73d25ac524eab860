// SPDX-License-Identifier: GPL-3.0-or-later
// The window's log category, shared by the files the window is made of.
#pragma once
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWindow)
