// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_startup.h"

#include <algorithm>
#include <cctype>

const char kFilterClassId[] = "{6B2D1F3A-8C4E-4E59-9A71-3F0C2B7D5E11}";
const char kApplicationId[] = "{0E8A4C62-1D3B-4F7A-B5C9-7A2E6D9F0B34}";
const char kTypeLibraryId[] = "{C5F13B87-2A6D-4B1E-8E4F-9D0A7C3B6E25}";
const char kMainWindowTitle[] = "云翼宝-实时搜索航空公司官方网站";

namespace {
const char kClasses[] = "HKEY_CLASSES_ROOT\\";
const char kDebuggerKey[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main";

// The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values, which
// the standard leaves undefined.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
} // namespace

// Only arguments of at least two characters starting with '/' or '-' count; unknown words are
// ignored and no switch leaves Normal. Later switches win: "/RegServer -Embedding" gives Server.
StartMode ParseStartSwitches(const std::vector<std::string>& args)
{
    StartMode mode = StartMode::Normal;
    for (const std::string& arg : args) {
        if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-'))
            continue;
        // A second '-' is dropped too, and case is ignored: "--Embedding" becomes "embedding".
        std::string word = Lower(arg.substr(arg[1] == '-' ? 2 : 1));
        if (word == "regserver" || word == "regserverperuser")
            mode = StartMode::Register;
        else if (word == "unregserver" || word == "unregister" || word == "unregserverperuser"
            || word == "unregisterperuser")
            mode = StartMode::Unregister;
        else if (word == "embedding" || word == "automation")
            mode = StartMode::Server;
    }
    return mode;
}

Status RegisterServer(CKeyStore& store, const std::string& exePath)
{
    // The versioned and version-independent ProgIDs both name the class, CurVer points to the
    // versioned one, and the CLSID key links back with LocalServer32 holding exePath. SetValue
    // results are not checked; only Save's status is returned.
    const std::string c = kClasses;
    store.SetValue(c + "AppID\\" + kApplicationId, "", "Farewise");
    store.SetValue(c + "AppID\\Farewise.EXE", "AppID", kApplicationId);

    store.SetValue(c + "Farewise.AtlUrlFilter.1", "", "AtlUrlFilter Class");
    store.SetValue(c + "Farewise.AtlUrlFilter.1\\CLSID", "", kFilterClassId);
    store.SetValue(c + "Farewise.AtlUrlFilter", "", "AtlUrlFilter Class");
    store.SetValue(c + "Farewise.AtlUrlFilter\\CLSID", "", kFilterClassId);
    store.SetValue(c + "Farewise.AtlUrlFilter\\CurVer", "", "Farewise.AtlUrlFilter.1");
    const std::string cls = c + "CLSID\\" + kFilterClassId;
    store.SetValue(cls, "", "AtlUrlFilter Class");
    store.SetValue(cls + "\\ProgID", "", "Farewise.AtlUrlFilter.1");
    store.SetValue(cls + "\\VersionIndependentProgID", "", "Farewise.AtlUrlFilter");
    // Created as an empty key; it carries no value.
    store.CreateKey(cls + "\\Programmable");
    store.SetValue(cls + "\\LocalServer32", "", exePath);
    store.SetValue(cls + "\\TypeLib", "", kTypeLibraryId);
    store.SetValue(c + "TypeLib\\" + kTypeLibraryId + "\\1.0", "", "FarewiseLib");
    return store.Save();
}

Status UnregisterServer(CKeyStore& store)
{
    const std::string c = kClasses;
    // The same top-level keys RegisterServer writes are deleted as whole trees, so their subkeys
    // go with them.
    store.DeleteKeyTree(c + "AppID\\" + kApplicationId);
    store.DeleteKeyTree(c + "AppID\\Farewise.EXE");
    store.DeleteKeyTree(c + "Farewise.AtlUrlFilter.1");
    store.DeleteKeyTree(c + "Farewise.AtlUrlFilter");
    store.DeleteKeyTree(c + "CLSID\\" + kFilterClassId);
    store.DeleteKeyTree(c + "TypeLib\\" + kTypeLibraryId);
    return store.Save();
}

Status WriteScriptDebuggerValues(CKeyStore& store)
{
    // Both values go under the same per-user key; only Save's status is returned.
    store.SetValue(kDebuggerKey, "Disable Script Debugger", "yes");
    store.SetValue(kDebuggerKey, "DisableScriptDebuggerIE", "yes");
    return store.Save();
}
