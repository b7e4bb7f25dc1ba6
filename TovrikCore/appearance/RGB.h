#pragma once

#include <QHashFunctions>

#include <cstdint>

// A 24-bit sRGB colour, 0xRRGGBB (the top byte is zero), with the contrast arithmetic that picks a
// legible text colour on a lining.
struct RGB
{
    std::uint32_t hex;

    constexpr explicit RGB(std::uint32_t hex) : hex(hex & 0xFFFFFF) {}

    static const RGB black;
    static const RGB white;
    static const RGB nearBlack;
    static const RGB offWhite;

    // Channels from 0 to 1.
    constexpr double red() const { return ((hex >> 16) & 0xFF) / 255.0; }
    constexpr double green() const { return ((hex >> 8) & 0xFF) / 255.0; }
    constexpr double blue() const { return (hex & 0xFF) / 255.0; }

    // The relative luminance, 0 to 1.
    double luminance() const;
    // From 1 to 21; symmetric.
    double contrastRatio(RGB other) const;
    // White or near-black, whichever reads better on this colour (ties give white).
    RGB contrastingText() const;

    friend constexpr bool operator==(RGB, RGB) = default;
};

inline constexpr RGB RGB::black{0x000000};
inline constexpr RGB RGB::white{0xFFFFFF};
inline constexpr RGB RGB::nearBlack{0x0A0A0B};
inline constexpr RGB RGB::offWhite{0xF5F7FC};

inline size_t qHash(RGB colour, size_t seed = 0) noexcept
{
    return ::qHash(colour.hex, seed);
}

template<> struct std::hash<RGB>
{
    size_t operator()(RGB colour) const noexcept { return std::hash<std::uint32_t>()(colour.hex); }
};
