// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program's own files and the files it writes live. Every path here
// is a file system path: bytes as the file system holds them (UTF-8), never
// GBK text. Nothing else in the program reads the XDG variables.
//
// Two layouts are known:
//   portable   the programs with data/ beside them (a build folder, an
//              unpacked update archive); result pages go into data/ as
//              long as the user can write there;
//   installed  the programs in <prefix>/bin, the page files in
//              <prefix>/share/farewise; result pages go to the user's
//              cache folder.
// The key store and the history are the user's in either layout.
#pragma once
#include "platform/status.h"

#include <string>

// The folder of the running executable, without a trailing "/". SetAppDir
// makes another folder stand for it (the command line's --app-dir, tests); files
// are kept beside such a folder unless it has the installed layout.
std::string AppDir();
void SetAppDir(const std::string& dir);

// The window page (index.html) and the style sheets, scripts and images the
// pages load: AppDir()/data, or <prefix>/share/farewise in an installed copy.
std::string PageDir();
// An installed copy belongs to the system's package manager: it is never
// written to and never updated by the program itself.
bool IsInstalledCopy();
// True when result pages are kept beside the program.
bool KeepsFilesBesideProgram();

// The result pages: AppDir()/data/ticketinfo, or $XDG_CACHE_HOME/farewise/ticketinfo.
std::string ResultDir();
// $XDG_CONFIG_HOME, else ~/.config (a relative value is ignored, as the base
// directory rules ask).
std::string UserConfigHome();
// The key store: $XDG_CONFIG_HOME/farewise, whichever the layout.
std::string ConfigDir();
// The price history and other data the user keeps over time, whichever copy
// of the program runs: $XDG_DATA_HOME/farewise.
std::string UserDataDir();
// What the program remembers of the user's last steps (the window's last
// search and recent routes): $XDG_STATE_HOME/farewise, whichever copy runs.
std::string UserStateDir();

// Makes ResultDir() and, when it is not below PageDir(), the links that let the
// pages' "../css/" and "../js/" reach the shipped files.
Status PrepareResultDir();

// "file://" and the path with every byte but unreserved characters and "/"
// percent-encoded: plain ASCII, whatever the folder's name.
std::string FileUrl(const std::string& path);
// The path of such an address; "" for anything that is not a file address.
std::string PathFromFileUrl(const std::string& url);
