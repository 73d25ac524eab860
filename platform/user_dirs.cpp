// SPDX-License-Identifier: GPL-3.0-or-later
#include "user_dirs.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

std::string Home()
{
    // An unset or empty HOME falls back to the password entry, then to "/tmp".
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

std::string FromVariable(const char* name, const char* fallbackBelowHome)
{
    const char* value = std::getenv(name);
    // An unset, empty or relative value is ignored: XDG_CONFIG_HOME="cfg" gives the home folder
    // plus "/.config".
    if (value && value[0] == '/')
        return value;
    return Home() + "/" + fallbackBelowHome;
}

} // namespace

std::string UserConfigHome()
{
    return FromVariable("XDG_CONFIG_HOME", ".config");
}

std::string UserDataHome()
{
    return FromVariable("XDG_DATA_HOME", ".local/share");
}
