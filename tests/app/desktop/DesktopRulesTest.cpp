// The desktop layer's rules that need no desktop: which keys make a stroke, and the one conversion
// between the desktop's coordinates and the core's.
#include "Tovrik/desktop/ScreenCoordinates.h"
#include "Tovrik/textaccess/EditKeyStroke.h"

#include <gtest/gtest.h>

namespace {

// No key a terminal may read as an interrupt: a terminal, known by name or by its desktop entry,
// gets no stroke at all.
TEST(EditKeyStroke, TerminalsGetNoStrokeOthersControlKeys)
{
    EXPECT_EQ(EditKeyStroke::forApplication(EditKey::copy, FrontApp{1, "org.kde.konsole"}), std::nullopt);
    EXPECT_EQ(EditKeyStroke::forApplication(EditKey::paste, FrontApp{1, "ALACRITTY"}), std::nullopt);
    EXPECT_EQ(EditKeyStroke::forApplication(EditKey::copy, FrontApp{1, "XTerm"}), std::nullopt);
    EXPECT_EQ(EditKeyStroke::forApplication(EditKey::copy, FrontApp{1, "some-new-term", true}), std::nullopt);
    EXPECT_EQ(EditKeyStroke::forApplication(EditKey::paste, FrontApp{1, "org.gnome.TextEditor"}),
              (EditKeyStroke{'v', true, false}));
    EXPECT_EQ(EditKeyStroke::forApplication(EditKey::copy, FrontApp{}), (EditKeyStroke{'c', true, false}));
}

TEST(ScreenCoordinates, ConvertAgainstThePrimaryHeightAndBack)
{
    const QRectF desktop(100, 50, 200, 30); // y down from the top of an 800-pixel primary screen
    const ScreenRect core = ScreenCoordinates::toCore(desktop, 800);
    EXPECT_EQ(core, ScreenRect(100, 720, 200, 30));
    EXPECT_EQ(ScreenCoordinates::fromCore(core, 800), desktop);
    // A screen above the primary one has negative desktop y and lies above it in the core.
    EXPECT_EQ(ScreenCoordinates::toCore(QRectF(0, -600, 1024, 600), 800), ScreenRect(0, 800, 1024, 600));
    EXPECT_EQ(ScreenCoordinates::toCore(QPointF(10, 0), 800), (ScreenPoint{10, 800}));
    EXPECT_EQ(ScreenCoordinates::fromCore(ScreenPoint{10, 800}, 800), QPointF(10, 0));
}

} // namespace
