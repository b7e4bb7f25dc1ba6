/*
 * Keeps the stored name and colours of the linings in one constant table. A lining's enum value is
 * its row number, so the accessors index the table directly, while lookup by name walks the cases
 * and compares raw values.
 */
#include "TovrikCore/appearance/Lining.h"

namespace {

struct Row
{
    const char *rawValue;
    Lining::Icon icon;
    RGB onLight;
    RGB onDark;
};

// In declaration order of the cases.
const Row table[] = {
    {"navy", {RGB(0x22346A), RGB(0x111C3D), RGB(0x3A4F8C)}, RGB(0x22355E), RGB(0x9FB3E0)},
    {"cobalt", {RGB(0x2346D6), RGB(0x14287F), RGB(0x4D6CF0)}, RGB(0x2346D6), RGB(0x8EA4FF)},
    {"black", {RGB(0x161616), RGB(0x000000), RGB(0x3A3A3A)}, RGB(0x161616), RGB(0xF2F2F2)},
    {"oxblood", {RGB(0x7A1F2E), RGB(0x45101A), RGB(0x9E3243)}, RGB(0x7A1F2E), RGB(0xEBA3AF)},
    {"racingGreen", {RGB(0x1F4D3A), RGB(0x0F2A1F), RGB(0x2F6A52)}, RGB(0x1F5C44), RGB(0x8FD1B4)},
    {"bengal", {RGB(0x2E5AAC), RGB(0x1B3A75), RGB(0x4A75C6)}, RGB(0x2E5AAC), RGB(0x9CB8EE)},
    {"tone", {RGB(0xE4E4E8), RGB(0xBDBDC4), RGB(0xF6F6F8)}, RGB(0x1D1D1F), RGB(0xF2F2F2)},
};
// Catches a case added without its row at compile time. It checks the count only: two swapped rows
// would still compile and give a lining another's name and colours.
static_assert(std::size(table) == Lining::allCases().size());

const Row &row(Lining lining)
{
    return table[lining.value()];
}

} // namespace

Lining Lining::fromStoredValue(const std::optional<QString> &stored)
{
    if (!stored)
        return navy;
    // Unknown text, including one in another case such as "Navy", falls back to navy.
    return fromRawValue(*stored).value_or(navy);
}

std::optional<Lining> Lining::fromRawValue(QStringView rawValue)
{
    for (const Lining lining : allCases()) {
        if (rawValue == QLatin1String(row(lining).rawValue))
            return lining;
    }
    return std::nullopt;
}

QString Lining::rawValue() const
{
    return QString::fromLatin1(row(*this).rawValue);
}

Lining::Icon Lining::icon() const
{
    return row(*this).icon;
}

RGB Lining::onLight() const
{
    return row(*this).onLight;
}

RGB Lining::onDark() const
{
    return row(*this).onDark;
}
