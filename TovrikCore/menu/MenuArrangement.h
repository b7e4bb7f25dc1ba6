#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

// The ordered, partly hidden list of entries that a hold menu shows: styles on the right, target
// languages on the left. The first nine shown entries answer to the number keys 1 to 9.
//
// Invariant kept by every operation: `shown()` holds only entries of `all()`, each at most once.
// Entries need only be comparable; the lists are short (at most a few dozen).
template<typename Entry> class MenuArrangement
{
public:
    static constexpr int numberKeyCount = 9;

    // `shown` is filtered to entries of `all`, keeping the first occurrence of each, in order.
    MenuArrangement(std::vector<Entry> all, const std::vector<Entry> &shown) : m_all(std::move(all))
    {
        for (const Entry &entry : shown) {
            if (contains(m_all, entry) && !contains(m_shown, entry))
                m_shown.push_back(entry);
        }
    }

    // Every entry the menu can show, in the order hidden entries are listed.
    const std::vector<Entry> &all() const { return m_all; }
    // The entries the menu shows, in menu order.
    const std::vector<Entry> &shown() const { return m_shown; }

    // The entries of `all` that are not shown, in the order of `all`.
    std::vector<Entry> hidden() const
    {
        std::vector<Entry> result;
        for (const Entry &entry : m_all) {
            if (!isShown(entry))
                result.push_back(entry);
        }
        return result;
    }

    bool isShown(const Entry &entry) const { return contains(m_shown, entry); }

    // 1 to 9 for the first nine shown entries; none for later and hidden ones.
    std::optional<int> numberKey(const Entry &entry) const
    {
        const auto position = indexOf(entry);
        if (!position || *position >= numberKeyCount)
            return std::nullopt;
        return *position + 1;
    }

    // Shows an entry at the end of the menu, or hides it.
    void setShown(const Entry &entry, bool visible)
    {
        if (!contains(m_all, entry) || visible == isShown(entry))
            return;
        if (visible)
            m_shown.push_back(entry);
        else
            std::erase(m_shown, entry);
    }

    // Swaps a shown entry with the one `offset` places away; nothing when that is off the list.
    void move(const Entry &entry, int offset)
    {
        const auto position = indexOf(entry);
        if (!position)
            return;
        const long long target = static_cast<long long>(*position) + offset;
        if (target < 0 || target >= static_cast<long long>(m_shown.size()))
            return;
        std::swap(m_shown[*position], m_shown[static_cast<size_t>(target)]);
    }

    // The drag-and-drop move of a list: the shown entries at `sources` (positions before the move,
    // in any order; invalid ones are ignored) go, in their order, to `destination`.
    void move(std::span<const int> sources, int destination)
    {
        std::vector<int> kept;
        for (const int source : sources) {
            if (source >= 0 && source < static_cast<int>(m_shown.size()))
                kept.push_back(source);
        }
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        if (kept.empty() || destination < 0 || destination > static_cast<int>(m_shown.size()))
            return;

        std::vector<Entry> moving;
        for (const int source : kept)
            moving.push_back(m_shown[static_cast<size_t>(source)]);
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            m_shown.erase(m_shown.begin() + *it);
        const auto below = std::count_if(kept.begin(), kept.end(), [&](int p) { return p < destination; });
        m_shown.insert(m_shown.begin() + (destination - below), moving.begin(), moving.end());
    }
    void move(std::initializer_list<int> sources, int destination)
    {
        move(std::span<const int>(sources.begin(), sources.size()), destination);
    }

    friend bool operator==(const MenuArrangement &a, const MenuArrangement &b)
    {
        return a.m_all == b.m_all && a.m_shown == b.m_shown;
    }

private:
    static bool contains(const std::vector<Entry> &list, const Entry &entry)
    {
        return std::find(list.begin(), list.end(), entry) != list.end();
    }

    std::optional<size_t> indexOf(const Entry &entry) const
    {
        const auto it = std::find(m_shown.begin(), m_shown.end(), entry);
        if (it == m_shown.end())
            return std::nullopt;
        return static_cast<size_t>(it - m_shown.begin());
    }

    std::vector<Entry> m_all;
    std::vector<Entry> m_shown;
};
