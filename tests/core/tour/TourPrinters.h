/*
 * Provides the PrintTo overloads that GoogleTest finds by argument type, so that a failed
 * comparison shows names and not raw bytes. Enum values are turned into names by using their
 * number as an index, so each name table must follow the order of its enum.
 */
#pragma once

#include "TovrikCore/tour/DemoCoach.h"
#include "TovrikCore/tour/WelcomeDemo.h"

#include <ostream>

// Readable failure messages for the tour's values.

inline const char *sideName(TriggerSide side)
{
    return side == TriggerSide::left ? "left" : "right";
}

inline void PrintTo(const DemoCoach::Hint &hint, std::ostream *os)
{
    // A new hint value needs its name here at the same position, or the index runs past the end.
    static const char *const names[] = {"wrongSide",     "tapTwice",    "tooSlow",    "holdLonger",
                                        "heldTooLong",   "interrupted", "oneAtATime", "tapOnHoldStep",
                                        "holdOnTapStep", "chipShowing", "menuClosed", "menuEmpty"};
    *os << names[static_cast<int>(hint.value)];
    if (hint.side)
        *os << '(' << sideName(*hint.side) << ')';
}

inline void PrintTo(const WelcomeDemo::Outcome &outcome, std::ostream *os)
{
    static const char *const kinds[] = {"run", "openMenu", "hint", "none"};
    *os << kinds[static_cast<int>(outcome.kind)];
    // The token is read whenever a side is set, so an outcome must carry both together.
    if (outcome.side)
        *os << '(' << sideName(*outcome.side) << ", token " << outcome.token->value << ')';
    if (outcome.hintToShow) {
        *os << '(';
        PrintTo(*outcome.hintToShow, os);
        *os << ')';
    }
}

inline void PrintTo(const WelcomeScreen &screen, std::ostream *os)
{
    *os << screen.rawValue().toStdString();
}

inline void PrintTo(WelcomeDemo::PickResult result, std::ostream *os)
{
    static const char *const names[] = {"applied", "alreadyIn", "ignored"};
    *os << names[static_cast<int>(result)];
}
