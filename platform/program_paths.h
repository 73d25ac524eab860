// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// The folder of the running executable, without a trailing "/"; result pages
// and the window page live below it. SetAppDir makes another folder stand for it
// (the command line's --app-dir, tests).
std::string AppDir();
void SetAppDir(const std::string& dir);
