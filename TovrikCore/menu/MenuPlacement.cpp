/*
 * Compares the menu height with the room on either side of the anchor to choose where the menu's
 * top edge goes.
 */
#include "TovrikCore/menu/MenuPlacement.h"

ScreenPoint MenuPlacement::origin(double menuHeight, const ScreenRect &anchor, const ScreenRect &screen)
{
    const double roomBelow = anchor.minY() - gap - screen.minY();
    const double roomAbove = screen.maxY() - anchor.maxY() - gap;
    const double belowTop = anchor.minY() - gap;
    const double aboveTop = anchor.maxY() + gap + menuHeight;

    bool above;
    if (menuHeight <= roomBelow)
        above = false;
    else if (menuHeight <= roomAbove)
        above = true;
    else
        above = roomAbove > roomBelow;
    // With neither side fitting, aboveTop may exceed screen.maxY().
    return {anchor.minX(), above ? aboveTop : belowTop};
}
