#pragma once

#include "TovrikCore/gesture/TriggerSide.h"

#include <QString>

// How the settings window and the tour name a Shift key to the user, in the interface language.
namespace TriggerSideNames {

// Inside a sentence: "right Shift" / "left Shift".
QString inlineName(TriggerSide side);
// Inside a sentence, with the Shift symbol: "right ⇧ Shift" / "left ⇧ Shift".
QString inlineNameWithSymbol(TriggerSide side);
// On a drawn key cap: "Right ⇧" / "Left ⇧".
QString keycapLabel(TriggerSide side);

} // namespace TriggerSideNames
