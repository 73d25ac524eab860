// SPDX-License-Identifier: GPL-3.0-or-later
#include "key_store.h"

#include "platform/file_io.h"
#include "platform/program_paths.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Values are written one per line as `name=value` under `[key]`; "\" , "=" in
// names and line breaks in values are escaped so that any text survives.
std::string Escape(const std::string& text)
{
    // A backslash, "=", "[" or "]" is escaped with a backslash, and line breaks become \n and \r.
    // This keeps every value on one line, and an "=" inside a name is not read as the separator.
    // For example, "a=b" is written as "a\=b".
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '=' || c == '[' || c == ']')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// A backslash keeps the character after it, and "n" and "r" turn back into line breaks. A lone
// backslash at the end is kept as it is.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The position of the first unescaped `what`, or npos.
size_t FindUnescaped(const std::string& text, char what, size_t from = 0)
{
    // An escaped character is stepped over, so in "a\=b=c" the second "=" is found.
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == what)
            return i;
    }
    return std::string::npos;
}

} // namespace

std::string CKeyStore::DefaultPath() { return ConfigDir() + "/keys"; }

CKeyStore::CKeyStore(std::string path)
    : m_strPath(std::move(path))
{
    Load();
}

// A missing file leaves the store empty. Lines before the first key header, and lines without an
// unescaped "=", are skipped.
void CKeyStore::Load()
{
    std::ifstream in(m_strPath);
    std::string line, key;
    while (std::getline(in, line)) {
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            key = Unescape(line.substr(1, line.size() - 2));
            // A key with no values is still recorded, so it survives a load followed by a save.
            m_keys[key];
            continue;
        }
        size_t eq = FindUnescaped(line, '=');
        if (key.empty() || eq == std::string::npos)
            continue;
        m_keys[key][Unescape(line.substr(0, eq))] = Unescape(line.substr(eq + 1));
    }
}

bool CKeyStore::KeyExists(const std::string& key) const { return m_keys.count(key) > 0; }

void CKeyStore::CreateKey(const std::string& key) { m_keys[key]; }

std::optional<std::string> CKeyStore::GetValue(const std::string& key, const std::string& name) const
{
    auto k = m_keys.find(key);
    if (k == m_keys.end())
        return std::nullopt;
    auto v = k->second.find(name);
    if (v == k->second.end())
        return std::nullopt;
    return v->second;
}

void CKeyStore::SetValue(const std::string& key, const std::string& name, const std::string& value)
{
    m_keys[key][name] = value;
}

void CKeyStore::DeleteKeyTree(const std::string& key)
{
    // Matches the key itself and every key that begins with it plus "\". For example, "A\B" goes
    // with "A", but "AB" does not.
    const std::string below = key + "\\";
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (it->first == key || it->first.compare(0, below.size(), below) == 0)
            it = m_keys.erase(it);
        else
            ++it;
    }
}

Status CKeyStore::Save() const
{
    std::error_code ignored;
    // Errors creating the folder are ignored here; the write below reports any failure.
    std::filesystem::create_directories(std::filesystem::path(m_strPath).parent_path(), ignored);
    std::ostringstream text;
    for (const auto& [key, values] : m_keys) {
        text << "[" << Escape(key) << "]\n";
        for (const auto& [name, value] : values)
            text << Escape(name) << "=" << Escape(value) << "\n";
    }
    // A crash or a full disk never leaves half a store; what it holds is the
    // user's alone.
    return WriteFileAtomically(m_strPath, text.str(), false, 0600);
}
