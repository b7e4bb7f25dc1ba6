/*
 * Holds the fixed facts about each tour screen: its name as text, its step number and the gesture
 * it asks for. The name table and the list of cases are indexed or ordered like the enum, so a new
 * screen has to be added to them at the same position. Other answers are derived from these facts,
 * so that they cannot disagree.
 */
#include "TovrikCore/tour/WelcomeScreen.h"

namespace {

// Indexed by the enumerator's value: correct is 1 and finds "correct" at index 1.
const char *const rawValues[] = {"welcome",       "correct",       "restyle", "translate",
                                 "translateInto", "accessibility", "signIn",  "finish"};

} // namespace

const std::array<WelcomeScreen, 8> &WelcomeScreen::allCases()
{
    static const std::array<WelcomeScreen, 8> cases = {welcome,       correct,       restyle, translate,
                                                       translateInto, accessibility, signIn,  finish};
    return cases;
}

const std::array<WelcomeScreen, 4> &WelcomeScreen::practiceSteps()
{
    static const std::array<WelcomeScreen, 4> steps = {correct, restyle, translate, translateInto};
    return steps;
}

std::optional<WelcomeScreen> WelcomeScreen::fromRawValue(QStringView rawValue)
{
    // A linear search with exact comparison, so an empty string or one in different case ends in
    // none.
    for (const WelcomeScreen screen : allCases()) {
        if (rawValue == QLatin1String(rawValues[screen.value()]))
            return screen;
    }
    return std::nullopt;
}

QString WelcomeScreen::rawValue() const
{
    return QLatin1String(rawValues[m_value]);
}

bool WelcomeScreen::isPracticeStep() const
{
    // Having a step number is what makes a screen a practice step, so stepNumber() alone decides
    // it.
    return stepNumber().has_value();
}

std::optional<int> WelcomeScreen::stepNumber() const
{
    switch (m_value) {
    case correct:
        return 1;
    case restyle:
        return 2;
    case translate:
        return 3;
    case translateInto:
        return 4;
    case welcome:
    case accessibility:
    case signIn:
    case finish:
        break;
    }
    return std::nullopt;
}

// The steps pair each side with both kinds: the right key for correct and restyle, the left for
// the two translations, double tap before hold. WelcomeDemo::handle() measures incoming gestures
// against this answer.
std::optional<WelcomeScreen::StepGesture> WelcomeScreen::gesture() const
{
    switch (m_value) {
    case correct:
        return StepGesture{TriggerSide::right, DemoCoach::Kind::doubleTap};
    case restyle:
        return StepGesture{TriggerSide::right, DemoCoach::Kind::hold};
    case translate:
        return StepGesture{TriggerSide::left, DemoCoach::Kind::doubleTap};
    case translateInto:
        return StepGesture{TriggerSide::left, DemoCoach::Kind::hold};
    case welcome:
    case accessibility:
    case signIn:
    case finish:
        break;
    }
    return std::nullopt;
}

TriggerSide WelcomeScreen::stepSide() const
{
    const std::optional<StepGesture> asked = gesture();
    return asked ? asked->side : TriggerSide::right;
}
