#pragma once

// A list of MIDI keys with fixed capacity, for the engine's held-key and sounding-note lists. It
// never allocates, so the audio thread can add and remove keys freely; an append past capacity is
// dropped (a list of distinct keys 0..127 never reaches it).

#include <algorithm>

namespace ag
{

template <int Capacity>
class KeyList
{
public:
    int size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    int operator[] (int i) const noexcept { return items[i]; }
    int back() const noexcept { return items[count - 1]; }
    const int* begin() const noexcept { return items; }
    const int* end() const noexcept { return items + count; }

    void clear() noexcept { count = 0; }

    bool contains (int key) const noexcept { return std::find (begin(), end(), key) != end(); }

    void append (int key) noexcept
    {
        if (count < Capacity)
            items[count++] = key;
    }

    void removeAll (int key) noexcept { count = (int) (std::remove (items, items + count, key) - items); }

    void sortAscending() noexcept { std::sort (items, items + count); }

    static constexpr int capacity() noexcept { return Capacity; }

private:
    int items[Capacity] {};
    int count = 0;
};

} // namespace ag
