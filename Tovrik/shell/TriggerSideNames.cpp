/*
 * Turns a Shift side into one of two translated phrases, looked up at the moment of the call, so a
 * caller that keeps the text has to ask again after the interface language changes.
 */
#include "Tovrik/shell/TriggerSideNames.h"

#include <QCoreApplication>

namespace TriggerSideNames {

QString inlineName(TriggerSide side)
{
    // Each phrase is a whole literal, not a side word joined to "Shift": Qt's lupdate collects
    // literals, and a language may need another word order. The last argument is the translators'
    // note and also part of the key Qt looks the phrase up by.
    return side == TriggerSide::right
               ? QCoreApplication::translate("TriggerSide", "right Shift",
                                             "The right Shift key in the middle of a sentence")
               : QCoreApplication::translate("TriggerSide", "left Shift",
                                             "The left Shift key in the middle of a sentence");
}

QString inlineNameWithSymbol(TriggerSide side)
{
    return side == TriggerSide::right ? QCoreApplication::translate(
                                            "TriggerSide", "right ⇧ Shift",
                                            "The right Shift key with its symbol in the middle of a sentence")
                                      : QCoreApplication::translate(
                                            "TriggerSide", "left ⇧ Shift",
                                            "The left Shift key with its symbol in the middle of a sentence");
}

QString keycapLabel(TriggerSide side)
{
    return side == TriggerSide::right
               ? QCoreApplication::translate("TriggerSide", "Right ⇧",
                                             "A keycap label, the right Shift key and its symbol")
               : QCoreApplication::translate("TriggerSide", "Left ⇧",
                                             "A keycap label, the left Shift key and its symbol");
}

} // namespace TriggerSideNames
