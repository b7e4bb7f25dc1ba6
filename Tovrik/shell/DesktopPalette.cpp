/*
 * Chooses the application's colours from two settings, dark and increased contrast. make() starts
 * from the dark palette or the style's own and, for contrast, overwrites texts, lines and
 * placeholders; apply() installs the result. follow() connects this to the desktop's appearance,
 * reading both settings again at each change.
 */
#include "Tovrik/shell/DesktopPalette.h"

#include "Tovrik/desktop/Appearance.h"

#include <QApplication>
#include <QStyle>

QPalette DesktopPalette::dark()
{
    QPalette palette;
    const QColor window(0x26, 0x26, 0x28), base(0x1E, 0x1E, 0x20), text(0xEE, 0xEE, 0xF0);
    const QColor disabled(0x70, 0x70, 0x74);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3C));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Light, QColor(0x4A, 0x4A, 0x4E));
    palette.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x44));
    palette.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x33));
    palette.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1A));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x0A, 0x84, 0xFF));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x41, 0x9C, 0xFF));
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8E, 0x8E, 0x93));
    // setColor() without a group sets the active, inactive and disabled colours together, so this
    // must come after the calls above; earlier, they would overwrite the disabled grey.
    for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

QPalette DesktopPalette::make(bool dark, bool increasedContrast)
{
    // The style is asked for its standard palette, not the application's current one, so going
    // back from dark doesn't carry dark colours over. A QApplication must exist by then.
    QPalette palette = dark ? DesktopPalette::dark() : QApplication::style()->standardPalette();
    if (!increasedContrast)
        return palette;
    // Texts at full strength, the lines the styles draw from Dark and Shadow in the text colour,
    // and disabled texts and placeholders halfway, still apart from both the text and the ground.
    const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
    const QColor halfway = dark ? QColor(0xA0, 0xA0, 0xA4) : QColor(0x5A, 0x5A, 0x5E);
    // Inactive is set along with Active, so texts keep their strength in a window without focus.
    // In the dark palette, text goes from EEEEF0 to white and disabled text from 707074 to A0A0A4.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText}) {
        palette.setColor(QPalette::Active, role, ink);
        palette.setColor(QPalette::Inactive, role, ink);
        palette.setColor(QPalette::Disabled, role, halfway);
    }
    palette.setColor(QPalette::Dark, ink);
    palette.setColor(QPalette::Shadow, ink);
    palette.setColor(QPalette::PlaceholderText, halfway);
    return palette;
}

void DesktopPalette::apply(bool dark, bool increasedContrast)
{
    QApplication::setPalette(make(dark, increasedContrast));
}

void DesktopPalette::follow()
{
    Appearance &appearance = Appearance::current();
    const auto update = [&appearance] { apply(appearance.isDark(), appearance.increasesContrast()); };
    // A desktop that asks for nothing keeps the style's palette as the toolkit set it up.
    if (appearance.isDark() || appearance.increasesContrast())
        update();
    // Connected even when nothing was applied above, so a later switch to dark is caught. On a
    // switch back, update() installs the style's standard palette, since the early condition
    // guards just the first call.
    QObject::connect(&appearance, &Appearance::changed, qApp, update);
}
