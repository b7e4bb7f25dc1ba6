#pragma once

#include "TovrikCore/appearance/RGB.h"

#include <QString>

#include <array>
#include <optional>

// Light or dark system appearance.
enum class ColorScheme { light, dark };

// The accent colour theme the user picks for the progress chip, the settings window's swatches and
// the tour's artwork. Stored by its raw value, which is the case name.
class Lining
{
public:
    enum Value { navy, cobalt, black, oxblood, racingGreen, bengal, tone };

    // The three colours of a lining's artwork.
    struct Icon
    {
        RGB c;    // base colour
        RGB deep; // shade
        RGB hi;   // highlight
        friend bool operator==(const Icon &, const Icon &) = default;
    };

    constexpr Lining(Value value) : m_value(value) {}

    // The lining for a stored string: exact, case-sensitive match of a raw value; navy otherwise.
    static Lining fromStoredValue(const std::optional<QString> &stored);
    static std::optional<Lining> fromRawValue(QStringView rawValue);
    static constexpr std::array<Lining, 7> allCases()
    {
        return {navy, cobalt, black, oxblood, racingGreen, bengal, tone};
    }

    QString rawValue() const;
    // Identity for lists and pickers: the raw value.
    QString id() const { return rawValue(); }

    Icon icon() const;
    RGB onLight() const; // accent on a light appearance
    RGB onDark() const;  // accent on a dark appearance
    RGB color(ColorScheme scheme) const { return scheme == ColorScheme::dark ? onDark() : onLight(); }
    bool isStriped() const { return m_value == bengal; }

    // Compares, switches and orders through its case.
    constexpr Value value() const { return m_value; }
    constexpr operator Value() const { return m_value; }

private:
    Value m_value;
};

inline size_t qHash(Lining lining, size_t seed = 0) noexcept
{
    return qHash(lining.rawValue(), seed);
}

template<> struct std::hash<Lining>
{
    size_t operator()(Lining lining) const noexcept { return qHash(lining.rawValue()); }
};
