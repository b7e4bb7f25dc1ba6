#include "TovrikCore/appearance/RGB.h"

#include <algorithm>
#include <cmath>

namespace {

// sRGB to linear light. The threshold is the one of the original WCAG text (0.03928), which the
// lining tables were tuned with; at 8 bits per channel it gives the same values as 0.04045.
double linear(double v)
{
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

} // namespace

double RGB::luminance() const
{
    return 0.2126 * linear(red()) + 0.7152 * linear(green()) + 0.0722 * linear(blue());
}

double RGB::contrastRatio(RGB other) const
{
    const double a = luminance();
    const double b = other.luminance();
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

RGB RGB::contrastingText() const
{
    const double l = luminance();
    const double nearBlackLuminance = 0.0030577432355196332;
    const double againstWhite = (1 + 0.05) / (l + 0.05);
    const double againstNearBlack =
        (std::max(l, nearBlackLuminance) + 0.05) / (std::min(l, nearBlackLuminance) + 0.05);
    return againstWhite >= againstNearBlack ? white : nearBlack;
}
