#pragma once

#include "TovrikCore/gesture/TriggerGestureDetector.h"
#include "TovrikCore/gesture/TriggerSide.h"
#include "TovrikCore/lang/Language.h"
#include "TovrikCore/model/Rewrite.h"
#include "TovrikCore/tour/DemoCoach.h"
#include "TovrikCore/tour/DemoText.h"
#include "TovrikCore/tour/WelcomeScreen.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The welcome tour's state machine: which screen the tour shows, what the practice text says,
// which gesture each practice step asks for and what a recognised gesture means there. A plain
// value; it makes no window, event, timer or chip calls. The tour window owns one, feeds it the
// gestures its own detector recognises, runs the simulated work and the menus it asks for, and
// draws itself from it. Main thread only, like its owner.
class WelcomeDemo
{
public:
    using Screen = WelcomeScreen;

    // What the tour needs of the user's settings, taken afresh at every move.
    struct Settings
    {
        Language primary;             // the language the user writes in, as in force
        Language secondary;           // the language the user mostly translates into
        QList<Rewrite::Style> styles; // the right-Shift hold menu's styles, in menu order
        QList<Language> languages;    // the left-Shift hold menu's languages, in menu order
        bool hasAccount = false;      // the build signs users in to an account
        friend bool operator==(const Settings &, const Settings &) = default;
    };

    // Names one simulated run or practice menu, so that a late answer for an earlier one is
    // recognised and dropped. Tokens count up through a tour and are never reused.
    struct RunToken
    {
        std::int64_t value = 0;
        friend bool operator==(const RunToken &, const RunToken &) = default;
    };

    // What a gesture means on the current step.
    struct Outcome
    {
        enum class Kind {
            run,      // start a simulated correction or translation
            openMenu, // open that side's hold menu
            hint,     // show a coaching hint
            none,
        };

        Kind kind = Kind::none;
        std::optional<TriggerSide> side;           // run and openMenu
        std::optional<RunToken> token;             // run and openMenu
        std::optional<DemoCoach::Hint> hintToShow; // hint

        static Outcome run(TriggerSide side, RunToken token) { return {Kind::run, side, token, {}}; }
        static Outcome openMenu(TriggerSide side, RunToken token)
        {
            return {Kind::openMenu, side, token, {}};
        }
        static Outcome hint(DemoCoach::Hint hint) { return {Kind::hint, {}, {}, hint}; }
        static Outcome none() { return {}; }

        friend bool operator==(const Outcome &, const Outcome &) = default;
    };

    // What a practice menu's pick did.
    enum class PickResult {
        applied,
        alreadyIn, // a language was picked that the text was already in
        ignored,
    };

    // The start of a tour: the welcome screen, no practice text yet, in English (US).
    WelcomeDemo();

    // Continue: to the next screen (sign-in passed over without an account); nothing on finish.
    void advance(const Settings &settings);
    // Skip Tour: from the welcome screen or a practice step to the accessibility screen.
    void skip(const Settings &settings);
    // What a recognised gesture means here; hands out a new token for run and openMenu.
    Outcome handle(const TriggerGestureDetector::Gesture &gesture);
    // A simulated run ended; true when it was the pending run of the correct or translate step,
    // which is now done.
    bool finishRun(RunToken token);
    // A practice menu's choice; a menu closed without one goes to cancelRun instead.
    PickResult pick(const Rewrite &choice, RunToken token);
    // Drops the pending run or menu when `token` is it; returns whether it was.
    bool cancelRun(RunToken token);
    // Whether Continue may act, given the accessibility or sign-in screen's own condition.
    bool canContinue(bool given) const;
    // The entries of the current step's practice menu.
    QList<Rewrite> menuItems() const;

    // Localized texts of the current state, built at each call.
    // The line under the step title; empty where there is none.
    QString explanation() const;
    // What the finished step did; none before it is done and off the practice steps.
    std::optional<QString> resultText() const;

    Screen screen() const { return m_screen; }
    // The current practice step is complete (or has nothing to practise).
    bool isStepDone() const { return m_isStepDone; }
    // The practice text as shown.
    const QString &text() const { return m_text; }
    // Which prepared version `text` is; none while it still has its slips.
    const std::optional<DemoText::Version> &textVersion() const { return m_textVersion; }
    const Language &textLanguage() const { return m_textLanguage; }
    // A hint that belongs to the step itself; only menuEmpty is ever stored here.
    const std::optional<DemoCoach::Hint> &stepHint() const { return m_stepHint; }
    const std::optional<Language> &translateTarget() const { return m_translateTarget; }
    const std::optional<Rewrite::Style> &pickedStyle() const { return m_pickedStyle; }
    const std::optional<Language> &pickedLanguage() const { return m_pickedLanguage; }
    bool pickWasAlreadyIn() const { return m_pickWasAlreadyIn; }
    // The run or menu now pending; while set, gestures are ignored.
    const std::optional<RunToken> &busy() const { return m_busy; }
    const std::optional<Settings> &settings() const { return m_settings; }
    std::int64_t lastToken() const { return m_lastToken; }

    friend bool operator==(const WelcomeDemo &, const WelcomeDemo &) = default;

private:
    void enter(Screen screen, const Settings &settings);
    RunToken newToken();
    // Shows the prepared version in a language; keeps the text when there is none.
    void showVersion(const DemoText::Version &version, const Language &language);

    Screen m_screen = Screen::welcome;
    bool m_isStepDone = false;
    QString m_text;
    std::optional<DemoText::Version> m_textVersion;
    Language m_textLanguage;
    std::optional<DemoCoach::Hint> m_stepHint;
    std::optional<Language> m_translateTarget;
    std::optional<Rewrite::Style> m_pickedStyle;
    std::optional<Language> m_pickedLanguage;
    bool m_pickWasAlreadyIn = false;
    std::optional<RunToken> m_busy;
    std::optional<Settings> m_settings;
    std::int64_t m_lastToken = 0;
};

inline size_t qHash(WelcomeDemo::PickResult result, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(result), seed);
}
