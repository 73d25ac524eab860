// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up decisions of the main program that need no window: the
// registration switches and the keys they write, the script-debugger values.
#pragma once
#include "shell/key_store.h"

#include <string>
#include <vector>

enum class StartMode { Normal, Register, Unregister, Server };

// Switches are introduced by "/" or "-", any letter case: Regserver,
// RegserverPerUser, Unregserver, Unregister, UnregserverPerUser,
// UnregisterPerUser, Embedding, Automation. Other words are ignored.
StartMode ParseStartSwitches(const std::vector<std::string>& args);

// The resource filter's class, application and type library ids.
extern const char kFilterClassId[];
extern const char kApplicationId[];
extern const char kTypeLibraryId[];

// Writes the application keys, then the class keys (the executable's path as
// its local server). A failure when the store cannot be written.
Status RegisterServer(CKeyStore& store, const std::string& exePath);
// Removes the application keys, then the class keys.
Status UnregisterServer(CKeyStore& store);
// "Disable Script Debugger" and "DisableScriptDebuggerIE" = "yes" for the user.
Status WriteScriptDebuggerValues(CKeyStore& store);

// The main window's title: a running copy is found by it.
extern const char kMainWindowTitle[];
