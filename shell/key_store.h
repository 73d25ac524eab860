// SPDX-License-Identifier: GPL-3.0-or-later
// A small file-backed key store standing in for the system registry: keys are
// paths such as "HKEY_CLASSES_ROOT\Farewise.AtlUrlFilter", each with named text
// values ("" is the default value). It lives in $XDG_CONFIG_HOME/farewise/keys
// (or ~/.config/farewise/keys) and is rewritten whole on every change.
#pragma once
#include "platform/status.h"

#include <map>
#include <optional>
#include <string>

class CKeyStore {
public:
    explicit CKeyStore(std::string path = DefaultPath());
    static std::string DefaultPath();

    bool KeyExists(const std::string& key) const;
    void CreateKey(const std::string& key);
    std::optional<std::string> GetValue(const std::string& key, const std::string& name) const;
    // Creates the key when needed.
    void SetValue(const std::string& key, const std::string& name, const std::string& value);
    // Removes the key, its values and every key below it.
    void DeleteKeyTree(const std::string& key);
    // Writes the store whole or not at all; the failure names the file and why.
    Status Save() const;
    const std::string& Path() const { return m_strPath; }

private:
    void Load();
    std::string m_strPath;
    std::map<std::string, std::map<std::string, std::string>> m_keys;
};
