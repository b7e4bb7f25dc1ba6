#pragma once

#include "TovrikCore/gesture/TriggerSide.h"
#include "TovrikCore/tour/DemoCoach.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// One screen of the welcome tour, in tour order. Known to the tour as `WelcomeDemo::Screen`; it
// stands on its own so that the coach's hint texts can take a screen without needing the whole
// state machine.
class WelcomeScreen
{
public:
    enum Case { welcome, correct, restyle, translate, translateInto, accessibility, signIn, finish };

    // What a practice step asks the user to do: a double tap or a hold of one Shift key.
    struct StepGesture
    {
        TriggerSide side;
        DemoCoach::Kind kind;
        friend bool operator==(const StepGesture &, const StepGesture &) = default;
    };

    constexpr WelcomeScreen(Case value) : m_value(value) {}

    constexpr Case value() const { return m_value; }

    // All eight screens in tour order.
    static const std::array<WelcomeScreen, 8> &allCases();
    // The four practice steps in order.
    static const std::array<WelcomeScreen, 4> &practiceSteps();
    // Exactly one of the case names (case-sensitive), else none.
    static std::optional<WelcomeScreen> fromRawValue(QStringView rawValue);
    QString rawValue() const;

    bool isPracticeStep() const;
    // 1 to 4 for the practice steps; none for the other screens.
    std::optional<int> stepNumber() const;
    // The gesture a practice step asks for; none for the other screens.
    std::optional<StepGesture> gesture() const;
    // The Shift key a screen's texts speak of: the practice step's side, the right one elsewhere.
    TriggerSide stepSide() const;

    // Localized texts, built at each call.
    // The practice step's title; empty for the other screens.
    QString stepTitle() const;
    // What a screen reader hears when the screen is shown; never empty.
    QString announcement() const;
    // The Continue button's accessibility hint while it is disabled; empty on welcome and finish.
    QString continueHint() const;

    friend constexpr bool operator==(WelcomeScreen, WelcomeScreen) = default;

private:
    Case m_value;
};

inline size_t qHash(WelcomeScreen screen, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(screen.value()), seed);
}
