#include "TovrikCore/appearance/Lining.h"
#include "RowName.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>
#include <string>

void PrintTo(const RGB &colour, std::ostream *os)
{
    *os << "RGB(0x" << std::hex << colour.hex << std::dec << ")";
}

void PrintTo(const Lining &lining, std::ostream *os)
{
    *os << lining.rawValue().toStdString();
}

namespace {

TEST(Lining, AllCasesInOrderWithTheirRawValues)
{
    QStringList rawValues;
    for (const Lining lining : Lining::allCases()) {
        rawValues << lining.rawValue();
        EXPECT_EQ(Lining::fromRawValue(lining.rawValue()), lining);
    }
    EXPECT_EQ(rawValues,
              QStringList({"navy", "cobalt", "black", "oxblood", "racingGreen", "bengal", "tone"}));
    EXPECT_EQ(Lining::fromRawValue(u"Navy"), std::nullopt);
}

struct StoredCase
{
    const char *name;
    std::optional<QString> stored;
    Lining expected;
};

using Rows::PrintTo;

class LiningFromStoredValue : public ::testing::TestWithParam<StoredCase>
{
};

TEST_P(LiningFromStoredValue, FallsBackToNavy)
{
    EXPECT_EQ(Lining::fromStoredValue(GetParam().stored), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LiningFromStoredValue,
                         ::testing::Values(StoredCase{"exact", QString("racingGreen"), Lining::racingGreen},
                                           StoredCase{"last", QString("tone"), Lining::tone},
                                           StoredCase{"otherCase", QString("RacingGreen"), Lining::navy},
                                           StoredCase{"padded", QString(" cobalt"), Lining::navy},
                                           StoredCase{"empty", QString(""), Lining::navy},
                                           StoredCase{"absent", std::nullopt, Lining::navy}),
                         RowName());

// The chip paints with these; each row is checked against the colour the designers gave for it.
TEST(Lining, ColourForEachScheme)
{
    const struct
    {
        Lining lining;
        std::uint32_t dark;
        std::uint32_t light;
    } rows[] = {
        // clang-format off
        {Lining::navy, 0x9fb3e0, 0x22355e},
        {Lining::cobalt, 0x8ea4ff, 0x2346d6},
        {Lining::black, 0xf2f2f2, 0x161616},
        {Lining::oxblood, 0xeba3af, 0x7a1f2e},
        {Lining::racingGreen, 0x8fd1b4, 0x1f5c44},
        {Lining::bengal, 0x9cb8ee, 0x2e5aac},
        {Lining::tone, 0xf2f2f2, 0x1d1d1f},
        // clang-format on
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.lining.rawValue().toStdString());
        EXPECT_EQ(row.lining.color(ColorScheme::dark), RGB(row.dark));
        EXPECT_EQ(row.lining.color(ColorScheme::light), RGB(row.light));
        EXPECT_EQ(row.lining.onDark(), RGB(row.dark));
        EXPECT_EQ(row.lining.onLight(), RGB(row.light));
        EXPECT_EQ(row.lining.isStriped(), row.lining == Lining::bengal);
    }
    EXPECT_EQ(Lining(Lining::tone).icon(), (Lining::Icon{RGB(0xE4E4E8), RGB(0xBDBDC4), RGB(0xF6F6F8)}));
}

TEST(RGB, LuminanceAndContrast)
{
    EXPECT_EQ(RGB::black.luminance(), 0.0);
    EXPECT_DOUBLE_EQ(RGB::white.luminance(), 1.0);
    EXPECT_DOUBLE_EQ(RGB::black.contrastRatio(RGB::white), 21.0);
    EXPECT_DOUBLE_EQ(RGB::white.contrastRatio(RGB::black), 21.0);
    EXPECT_DOUBLE_EQ(RGB(0x2346D6).contrastRatio(RGB(0x2346D6)), 1.0);
    EXPECT_DOUBLE_EQ(RGB::nearBlack.luminance(), 0.0030577432355196332);
    EXPECT_NEAR(RGB(0x808080).luminance(), 0.2158605, 1e-7);
    // Each channel weighs differently.
    EXPECT_NEAR(RGB(0xFF0000).luminance(), 0.2126, 1e-12);
    EXPECT_NEAR(RGB(0x00FF00).luminance(), 0.7152, 1e-12);
    EXPECT_NEAR(RGB(0x0000FF).luminance(), 0.0722, 1e-12);
    EXPECT_DOUBLE_EQ(RGB(0x336699).green(), 0x66 / 255.0);
}

TEST(RGB, ContrastingTextOnEveryLining)
{
    for (const Lining lining : Lining::allCases()) {
        SCOPED_TRACE(lining.rawValue().toStdString());
        EXPECT_EQ(lining.onLight().contrastingText(), RGB::white);
        EXPECT_EQ(lining.onDark().contrastingText(), RGB::nearBlack);
    }
    EXPECT_EQ(Lining(Lining::tone).icon().c.contrastingText(), RGB::nearBlack);
    EXPECT_EQ(RGB::offWhite.contrastingText(), RGB::nearBlack);
    EXPECT_EQ(RGB::black.contrastingText(), RGB::white);
}

} // namespace
