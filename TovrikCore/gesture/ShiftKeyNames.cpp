#include "TovrikCore/gesture/ShiftKeyNames.h"

#include "TovrikCore/app/CoreStrings.h"

QString ShiftKey::inlineName(TriggerSide side)
{
    if (side == TriggerSide::right) {
        //: The right Shift key in the middle of a sentence
        return CoreStrings::tr("right Shift");
    }
    //: The left Shift key in the middle of a sentence
    return CoreStrings::tr("left Shift");
}

QString ShiftKey::inlineNameWithSymbol(TriggerSide side)
{
    if (side == TriggerSide::right) {
        //: The right Shift key with its symbol in the middle of a sentence
        return CoreStrings::tr("right ⇧ Shift");
    }
    //: The left Shift key with its symbol in the middle of a sentence
    return CoreStrings::tr("left ⇧ Shift");
}

QString ShiftKey::keycapLabel(TriggerSide side)
{
    if (side == TriggerSide::right) {
        //: A keycap label, the right Shift key and its symbol
        return CoreStrings::tr("Right ⇧");
    }
    //: A keycap label, the left Shift key and its symbol
    return CoreStrings::tr("Left ⇧");
}
