#include "TovrikCore/gesture/TriggerSideNames.h"

#include "TovrikCore/app/CoreStrings.h"

QString TriggerSideNames::inlineName(TriggerSide side)
{
    if (side == TriggerSide::right) {
        //: The right Shift key in the middle of a sentence
        return CoreStrings::tr("right Shift");
    }
    //: The left Shift key in the middle of a sentence
    return CoreStrings::tr("left Shift");
}

QString TriggerSideNames::inlineNameWithSymbol(TriggerSide side)
{
    if (side == TriggerSide::right) {
        //: The right Shift key with its symbol in the middle of a sentence
        return CoreStrings::tr("right ⇧ Shift");
    }
    //: The left Shift key with its symbol in the middle of a sentence
    return CoreStrings::tr("left ⇧ Shift");
}

QString TriggerSideNames::keycapLabel(TriggerSide side)
{
    if (side == TriggerSide::right) {
        //: A keycap label, the right Shift key and its symbol
        return CoreStrings::tr("Right ⇧");
    }
    //: A keycap label, the left Shift key and its symbol
    return CoreStrings::tr("Left ⇧");
}
