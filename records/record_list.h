// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <deque>
#include <optional>

// An ordered list of records held by value, with the operations the program
// uses: append, take the first (or one further on), read by index, remove all.
template <typename T> class CRecordList {
public:
    void AddTail(const T& item) { m_items.push_back(item); }
    void AddTail(T&& item) { m_items.push_back(std::move(item)); }
    // Nothing when the list is empty.
    std::optional<T> RemoveHead()
    {
        if (m_items.empty())
            return std::nullopt;
        T first = std::move(m_items.front());
        m_items.pop_front();
        return first;
    }
    // Nothing for an index outside 0 ... count-1.
    std::optional<T> RemoveAt(long index)
    {
        if (index < 0 || static_cast<size_t>(index) >= m_items.size())
            return std::nullopt;
        auto at = m_items.begin() + index;
        T item = std::move(*at);
        m_items.erase(at);
        return item;
    }
    // Nothing (null) for an index outside 0 ... count-1.
    const T* GetAt(long index) const
    {
        if (index < 0 || static_cast<size_t>(index) >= m_items.size())
            return nullptr;
        return &m_items[static_cast<size_t>(index)];
    }
    void RemoveAll() { m_items.clear(); }
    long GetCount() const { return static_cast<long>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::deque<T> m_items;
};
