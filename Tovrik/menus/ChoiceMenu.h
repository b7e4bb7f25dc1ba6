#pragma once

#include "TovrikCore/geometry/ScreenGeometry.h"
#include "TovrikCore/gesture/TriggerSide.h"
#include "TovrikCore/model/Rewrite.h"

#include <QCoroTask>
#include <QList>
#include <QMenu>
#include <QString>

#include <optional>

class ScreenLayout;

// The numbered pop-up menu of a released Shift hold: styles on the right, languages on the left.
namespace ChoiceMenu {

struct AutoPick
{
    std::optional<QString> id; // the entry to pick; none: the first entry
    double after = 0;          // seconds
};

// The menu's title for a side.
QString title(TriggerSide side);
// An entry's title and identifier as the menu shows them.
QString entryTitle(const Rewrite &entry);
QString entryIdentifier(const Rewrite &entry);

// Builds the menu (a header, entries 1 to 9 with their number keys, a separator before the tenth).
// The caller owns it.
QMenu *build(const QList<Rewrite> &entries, TriggerSide side);

// Shows the menu next to the anchor (y-up screen coordinates) and returns the picked entry, or
// none when it was dismissed. Awaits the menu's closing without a nested event loop.
QCoro::Task<std::optional<Rewrite>> pick(QList<Rewrite> entries, TriggerSide side, ScreenRect anchor,
                                         std::optional<AutoPick> autoPick, ScreenLayout &screens);

} // namespace ChoiceMenu
