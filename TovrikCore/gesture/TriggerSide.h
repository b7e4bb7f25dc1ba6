#pragma once

#include <QHashFunctions>

#include <cstddef>
#include <functional>

// Which Shift key. The right side stands for correcting and restyling everywhere, the left side
// for translating. The order matters: menus and settings list the left side first.
enum class TriggerSide { left, right };

inline size_t qHash(TriggerSide side, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(side), seed);
}

constexpr TriggerSide opposite(TriggerSide side)
{
    return side == TriggerSide::left ? TriggerSide::right : TriggerSide::left;
}
