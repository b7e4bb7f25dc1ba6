/*
 * Exercises the state machine behind the welcome tour: which screen follows which, what a gesture
 * means on each screen, and how the practice text changes. handle turns a gesture into a run, an
 * open menu, a hint or nothing. A run or menu carries a token that stays in busy until it is
 * answered through finishRun, cancelRun or pick, or until the tour moves to another screen. Tokens
 * count up from 1 within a demo and are shared by runs and menus, so a late answer can be told
 * from a current one. The practice text itself carries over from step to step.
 */
#include "TourPrinters.h"

#include "TovrikCore/tour/DemoText.h"
#include "TovrikCore/tour/WelcomeDemo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Screen = WelcomeDemo::Screen;
using Outcome = WelcomeDemo::Outcome;
using PickResult = WelcomeDemo::PickResult;
using RunToken = WelcomeDemo::RunToken;
using Gesture = TriggerGestureDetector::Gesture;
using Hint = DemoCoach::Hint;
using Style = Rewrite::Style;

constexpr auto L = TriggerSide::left;
constexpr auto R = TriggerSide::right;

// Dereferences without a check, so the code must be one that fromIdentifier recognises.
Language lang(const char *code)
{
    return *Language::fromIdentifier(QString::fromLatin1(code));
}

// Both menus have entries by default. That matters because a restyle or translateInto step with an
// empty menu counts as done on arrival and would take no gesture.
WelcomeDemo::Settings settings(const char *primary = "en-US", const char *secondary = "fr",
                               bool hasAccount = true)
{
    return {lang(primary),
            lang(secondary),
            {Style::professional, Style::concise, Style::clearer, Style::email},
            {lang("en-US"), lang("fr"), lang("de"), lang("ja")},
            hasAccount};
}

std::string str(const std::optional<QString> &text)
{
    return text ? text->toStdString() : std::string("<none>");
}

std::string prepared(DemoText::Version version, const char *code)
{
    return str(DemoText::text(version, QString::fromLatin1(code)));
}

// A tour moved on with Continue until it shows `screen`.
WelcomeDemo tourAt(Screen screen, const WelcomeDemo::Settings &given = settings())
{
    WelcomeDemo demo;
    // The check for finish ends the loop when the wanted screen is not on the path, as with signIn
    // and settings without an account. The caller then gets a demo on finish, so a test that
    // depends on the screen should assert it.
    while (demo.screen() != screen && demo.screen() != Screen::finish)
        demo.advance(given);
    return demo;
}

// The gesture each practice step asks for, so a step can be completed quickly.
Gesture askedGesture(Screen screen)
{
    // Dereferenced unchecked: only the four practice steps have a gesture.
    const auto asked = *screen.gesture();
    return asked.kind == DemoCoach::Kind::doubleTap ? Gesture::doubleTap(asked.side)
                                                    : Gesture::longPress(asked.side);
}

TEST(WelcomeScreen, CasesInTourOrderWithTheirRawValues)
{
    const char *const names[] = {"welcome",       "correct",       "restyle", "translate",
                                 "translateInto", "accessibility", "signIn",  "finish"};
    // The size is asserted first because the loop indexes both lists up to 7.
    ASSERT_EQ(Screen::allCases().size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const Screen screen = Screen::allCases()[i];
        // The enum's numeric values follow the tour order from 0, so correct is 1 and finish is 7.
        // Reordering the cases breaks this even if the names stay right.
        EXPECT_EQ(screen.value(), Screen::Case(i));
        EXPECT_EQ(screen.rawValue(), QLatin1String(names[i]));
        EXPECT_EQ(Screen::fromRawValue(QString::fromLatin1(names[i])), screen);
    }
    // Parsing is exact: a capital letter, a hyphen, an empty string and a trailing space are each
    // refused.
    for (const char *other : {"Welcome", "sign-in", "", "finish "})
        EXPECT_EQ(Screen::fromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
}

TEST(WelcomeScreen, PracticeStepsAskForTheirGestures)
{
    struct Row
    {
        Screen screen;
        std::optional<int> number;
        std::optional<Screen::StepGesture> gesture;
    };
    // Steps 1 and 2 use the right key and steps 3 and 4 the left; on each side the double tap
    // comes before the hold. Screens without a number have no gesture either.
    const Row rows[] = {
        {Screen::welcome, std::nullopt, std::nullopt},
        {Screen::correct, 1, Screen::StepGesture{R, DemoCoach::Kind::doubleTap}},
        {Screen::restyle, 2, Screen::StepGesture{R, DemoCoach::Kind::hold}},
        {Screen::translate, 3, Screen::StepGesture{L, DemoCoach::Kind::doubleTap}},
        {Screen::translateInto, 4, Screen::StepGesture{L, DemoCoach::Kind::hold}},
        {Screen::accessibility, std::nullopt, std::nullopt},
        {Screen::signIn, std::nullopt, std::nullopt},
        {Screen::finish, std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.screen.rawValue().toStdString());
        EXPECT_EQ(row.screen.isPracticeStep(), row.number.has_value());
        EXPECT_EQ(row.screen.stepNumber(), row.number);
        EXPECT_EQ(row.screen.gesture(), row.gesture);
    }
    const std::array<Screen, 4> steps = {Screen::correct, Screen::restyle, Screen::translate,
                                         Screen::translateInto};
    EXPECT_EQ(Screen::practiceSteps(), steps);
}

TEST(WelcomeDemo, StartsOnTheWelcomeScreenWithNothingPending)
{
    const WelcomeDemo demo;
    EXPECT_EQ(demo.screen(), Screen::welcome);
    EXPECT_FALSE(demo.isStepDone());
    EXPECT_TRUE(demo.text().isEmpty());
    EXPECT_EQ(demo.textVersion(), std::nullopt);
    EXPECT_EQ(demo.textLanguage().code(), QLatin1String("en-US"));
    EXPECT_EQ(demo.stepHint(), std::nullopt);
    EXPECT_EQ(demo.busy(), std::nullopt);
    EXPECT_EQ(demo.settings(), std::nullopt);
    // Zero means that no token has been handed out yet; the first one is 1.
    EXPECT_EQ(demo.lastToken(), 0);
    EXPECT_TRUE(demo.menuItems().isEmpty());
}

TEST(WelcomeDemo, ContinueAndSkipMoveBetweenScreens)
{
    struct Row
    {
        Screen from;
        Screen continueWithAccount;
        Screen continueWithout;
        Screen skip;
    };
    // The account matters only when leaving accessibility, where signIn is left out without one.
    // Skip jumps to accessibility from welcome and from the practice steps; from accessibility on
    // it stays where it is, so it cannot pass over the later screens.
    const Row rows[] = {
        {Screen::welcome, Screen::correct, Screen::correct, Screen::accessibility},
        {Screen::correct, Screen::restyle, Screen::restyle, Screen::accessibility},
        {Screen::restyle, Screen::translate, Screen::translate, Screen::accessibility},
        {Screen::translate, Screen::translateInto, Screen::translateInto, Screen::accessibility},
        {Screen::translateInto, Screen::accessibility, Screen::accessibility, Screen::accessibility},
        {Screen::accessibility, Screen::signIn, Screen::finish, Screen::accessibility},
        {Screen::signIn, Screen::finish, Screen::finish, Screen::signIn},
        {Screen::finish, Screen::finish, Screen::finish, Screen::finish},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.from.rawValue().toStdString());
        WelcomeDemo demo = tourAt(row.from);
        ASSERT_EQ(demo.screen(), row.from);

        // Continue with an account, Continue without one and Skip each work on their own copy, so
        // all three start from the same state.
        WelcomeDemo withAccount = demo;
        withAccount.advance(settings("en-US", "fr", true));
        EXPECT_EQ(withAccount.screen(), row.continueWithAccount);

        WelcomeDemo without = demo;
        without.advance(settings("en-US", "fr", false));
        EXPECT_EQ(without.screen(), row.continueWithout);

        WelcomeDemo skipped = demo;
        skipped.skip(settings());
        EXPECT_EQ(skipped.screen(), row.skip);
        if (row.skip == row.from) {
            EXPECT_EQ(skipped, demo) << "a skip that does not apply changes nothing";
        }
    }
}

TEST(WelcomeDemo, SkippingKeepsThePracticeTextAndDropsWhatWasPending)
{
    WelcomeDemo demo = tourAt(Screen::correct);
    const Outcome run = demo.handle(Gesture::doubleTap(R));
    ASSERT_EQ(run.kind, Outcome::Kind::run);
    const QString practice = demo.text();

    // The settings differ from the ones the tour started with. This shows that skip stores the new
    // ones, yet does not choose a new practice text for German.
    demo.skip(settings("de", "fr"));
    EXPECT_EQ(demo.screen(), Screen::accessibility);
    EXPECT_EQ(demo.busy(), std::nullopt);
    EXPECT_FALSE(demo.isStepDone());
    EXPECT_EQ(demo.text(), practice);
    EXPECT_EQ(demo.settings(), settings("de", "fr"));
    EXPECT_FALSE(demo.finishRun(*run.token)) << "the skipped step's run arrives too late";
    EXPECT_EQ(demo.text(), practice);
}

// The practice language follows the language the user writes in when it has a practice text;
// the translate step then translates away from it, or home to it.
TEST(WelcomeDemo, PracticeLanguageAndTranslateTarget)
{
    struct Row
    {
        const char *primary;
        const char *secondary;
        const char *textLanguage;
        const char *target;
    };
    // A primary language with a practice text is used for the text, and the target is then the
    // secondary language: nl with de gives Dutch text going to German. For ja and zh-Hant the text
    // is in en-US and the target is the primary language, so the secondary one plays no part.
    const Row rows[] = {
        // clang-format off
        {"en-US", "fr", "en-US", "fr"},
        {"fr", "en-US", "fr", "en-US"},
        {"ja", "fr", "en-US", "ja"},
        {"pt-PT", "es", "pt-PT", "es"},
        {"nl", "de", "nl", "de"},
        {"zh-Hant", "en-GB", "en-US", "zh-Hant"},
        // clang-format on
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.primary);
        WelcomeDemo demo = tourAt(Screen::correct, settings(row.primary, row.secondary));
        EXPECT_EQ(demo.textLanguage().code(), QLatin1String(row.textLanguage));
        EXPECT_EQ(demo.text(), DemoText::practiceText(QLatin1String(row.textLanguage)));
        EXPECT_EQ(demo.textVersion(), std::nullopt);

        // Two advances lead from correct through restyle to translate. Neither step is completed,
        // so the text is still in its first language when the target is read.
        demo.advance(settings(row.primary, row.secondary));
        demo.advance(settings(row.primary, row.secondary));
        ASSERT_EQ(demo.screen(), Screen::translate);
        // Has to be an ASSERT, because the next line dereferences the target.
        ASSERT_TRUE(demo.translateTarget());
        EXPECT_EQ(demo.translateTarget()->code(), QLatin1String(row.target));
    }
}

// Every gesture on every screen: what it means, by the step's side and kind.
TEST(WelcomeDemo, GesturesOnEveryScreen)
{
    const Gesture gestures[] = {Gesture::doubleTap(L), Gesture::doubleTap(R), Gesture::armed(L),
                                Gesture::armed(R),     Gesture::longPress(L), Gesture::longPress(R),
                                Gesture::disarmed()};
    const Outcome none = Outcome::none();
    // The token is 1 in every expected outcome because each combination below runs on a new demo.
    const Outcome run = Outcome::run(R, RunToken{1}), runLeft = Outcome::run(L, RunToken{1});
    const Outcome menu = Outcome::openMenu(R, RunToken{1}), menuLeft = Outcome::openMenu(L, RunToken{1});
    const Outcome wrongL = Outcome::hint(Hint::wrongSide(L)), wrongR = Outcome::hint(Hint::wrongSide(R));
    const Outcome tapOnHold = Outcome::hint(Hint::tapOnHoldStep());
    const Outcome holdOnTap = Outcome::hint(Hint::holdOnTapStep());
    const Outcome chip = Outcome::hint(Hint::chipShowing());

    struct Row
    {
        Screen screen;
        // In the order of `gestures`.
        std::vector<Outcome> outcomes;
    };
    // The side is judged before the kind: on correct, a left long press gives wrongSide(L) and not
    // holdOnTapStep. Arming gives a hint only on a hold step and only for the step's own key; on
    // the other key it is ignored, and the wrong side is reported once the long press arrives.
    const Row rows[] = {
        {Screen::welcome, {none, none, none, none, none, none, none}},
        {Screen::correct, {wrongL, run, none, none, wrongL, holdOnTap, none}},
        {Screen::restyle, {wrongL, tapOnHold, none, chip, wrongL, menu, none}},
        {Screen::translate, {runLeft, wrongR, none, none, holdOnTap, wrongR, none}},
        {Screen::translateInto, {tapOnHold, wrongR, chip, none, menuLeft, wrongR, none}},
        {Screen::accessibility, {none, none, none, none, none, none, none}},
        {Screen::signIn, {none, none, none, none, none, none, none}},
        {Screen::finish, {none, none, none, none, none, none, none}},
    };
    for (const Row &row : rows) {
        for (std::size_t i = 0; i < std::size(gestures); ++i) {
            SCOPED_TRACE(row.screen.rawValue().toStdString() + " gesture " + std::to_string(i));
            WelcomeDemo demo = tourAt(row.screen);
            const Outcome outcome = demo.handle(gestures[i]);
            EXPECT_EQ(outcome, row.outcomes[i]);
            const bool handsOutToken = outcome.token.has_value();
            // Only a run or a menu makes the demo busy. After a hint or no outcome, busy stays
            // empty and the token count does not move.
            EXPECT_EQ(demo.busy(), handsOutToken ? outcome.token : std::nullopt);
            EXPECT_EQ(demo.lastToken(), handsOutToken ? 1 : 0) << "hints hand out no token";
        }
    }
}

TEST(WelcomeDemo, GesturesAreIgnoredWhileARunIsPendingUntilItsOwnTokenFinishes)
{
    WelcomeDemo demo = tourAt(Screen::correct);
    const QString practice = demo.text();
    const Outcome first = demo.handle(Gesture::doubleTap(R));
    ASSERT_EQ(first, Outcome::run(R, RunToken{1}));

    for (const Gesture &gesture : {Gesture::doubleTap(R), Gesture::doubleTap(L), Gesture::longPress(R),
                                   Gesture::armed(R), Gesture::disarmed()})
        EXPECT_EQ(demo.handle(gesture), Outcome::none());
    // Even with its argument true, canContinue refuses while the practice step is not done.
    EXPECT_FALSE(demo.canContinue(true));

    // Token 0 was never handed out and token 2 has not been yet; neither may complete the run that
    // holds token 1.
    EXPECT_FALSE(demo.finishRun(RunToken{0}));
    EXPECT_FALSE(demo.finishRun(RunToken{2}));
    EXPECT_EQ(demo.busy(), RunToken{1}) << "a stranger's answer leaves the run pending";
    EXPECT_EQ(demo.text(), practice);

    EXPECT_TRUE(demo.finishRun(RunToken{1}));
    EXPECT_TRUE(demo.isStepDone());
    EXPECT_EQ(demo.busy(), std::nullopt);
    EXPECT_EQ(demo.textVersion(), DemoText::Version::corrected());
    EXPECT_EQ(demo.text().toStdString(), prepared(DemoText::Version::corrected(), "en-US"));
    // A done step allows Continue whatever the argument says.
    EXPECT_TRUE(demo.canContinue(false));

    EXPECT_FALSE(demo.finishRun(RunToken{1})) << "a run is applied once";
    EXPECT_EQ(demo.handle(Gesture::doubleTap(R)), Outcome::none()) << "a done step takes no gesture";
}

TEST(WelcomeDemo, ACancelledRunLeavesTheStepReadyForAnotherTry)
{
    WelcomeDemo demo = tourAt(Screen::correct);
    const RunToken first = *demo.handle(Gesture::doubleTap(R)).token;
    // Cancelling needs the exact token too, so one that is higher by 1 leaves the run pending.
    EXPECT_FALSE(demo.cancelRun(RunToken{first.value + 1}));
    EXPECT_EQ(demo.busy(), first);
    EXPECT_TRUE(demo.cancelRun(first));
    EXPECT_EQ(demo.busy(), std::nullopt);
    // The first cancel has cleared busy, so the same token no longer matches anything.
    EXPECT_FALSE(demo.cancelRun(first));
    EXPECT_FALSE(demo.isStepDone());

    const Outcome again = demo.handle(Gesture::doubleTap(R));
    EXPECT_EQ(again, Outcome::run(R, RunToken{2})) << "tokens are never reused";
    // The cancelled token stays dead although a new run of the same kind is now pending on the
    // same step.
    EXPECT_FALSE(demo.finishRun(first));
    EXPECT_TRUE(demo.finishRun(RunToken{2}));
}

TEST(WelcomeDemo, ARunFromAStepThatWasLeftIsDropped)
{
    WelcomeDemo demo = tourAt(Screen::correct);
    const RunToken stale = *demo.handle(Gesture::doubleTap(R)).token;
    // advance moves on although the step is not done and a run is pending. It does not consult
    // canContinue, so the caller has to do that.
    demo.advance(settings());
    ASSERT_EQ(demo.screen(), Screen::restyle);
    EXPECT_EQ(demo.busy(), std::nullopt);
    const QString practice = demo.text();

    EXPECT_FALSE(demo.finishRun(stale));
    EXPECT_EQ(demo.text(), practice);
    EXPECT_FALSE(demo.isStepDone());

    // A menu opened here, then answered by the run that came too late, stays open.
    const RunToken menu = *demo.handle(Gesture::longPress(R)).token;
    // Runs and menus draw from one counter. If menus counted separately, this one could also be 1
    // and the stale run would match it.
    EXPECT_EQ(menu, RunToken{2});
    EXPECT_FALSE(demo.finishRun(stale));
    EXPECT_EQ(demo.busy(), menu);
    // Neither finishRun nor pick acts on the stale token, so the menu can still take its real
    // answer below.
    EXPECT_EQ(demo.pick(Rewrite::restyle(Style::concise), stale), PickResult::ignored);
    EXPECT_EQ(demo.pick(Rewrite::restyle(Style::concise), menu), PickResult::applied);
}

TEST(WelcomeDemo, PracticeMenuPicks)
{
    struct Row
    {
        const char *name;
        Screen screen;
        Rewrite choice;
        PickResult result;
        bool done;
        const char *language; // of the text after the pick
        std::optional<DemoText::Version> version;
    };
    const auto corrected = DemoText::Version::corrected();
    // The language and version are those expected after the pick. A style replaces "corrected" as
    // the version, while a language changes only the language: corrected text picked into German
    // is the corrected version in de. Picking the text's own language changes nothing but still
    // completes the step. A choice of the wrong kind leaves the text and the step as they were.
    const Row rows[] = {
        {"style", Screen::restyle, Rewrite::restyle(Style::email), PickResult::applied, true, "en-US",
         DemoText::Version::style(Style::email)},
        {"language on restyle", Screen::restyle, Rewrite::translateInto(lang("de")), PickResult::ignored,
         false, "en-US", corrected},
        {"language", Screen::translateInto, Rewrite::translateInto(lang("de")), PickResult::applied, true,
         "de", corrected},
        {"the text's own language", Screen::translateInto, Rewrite::translateInto(lang("fr")),
         PickResult::alreadyIn, true, "fr", corrected},
        {"style on translateInto", Screen::translateInto, Rewrite::restyle(Style::concise),
         PickResult::ignored, false, "fr", corrected},
        {"correct", Screen::translateInto, Rewrite::correct(), PickResult::ignored, false, "fr", corrected},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Corrected, then on to the step; the translate step has moved the text to French.
        WelcomeDemo demo = tourAt(Screen::correct);
        // handle runs before finishRun because its token is the argument, so the run is already
        // pending when it is answered.
        ASSERT_TRUE(demo.finishRun(*demo.handle(Gesture::doubleTap(R)).token));
        // The translate step has to be completed on the way, not just passed: its run is what
        // turns the text to French for the rows on translateInto. For restyle the loop stops
        // before that, so the text is still in en-US.
        while (demo.screen() != row.screen) {
            demo.advance(settings());
            if (demo.screen() == Screen::translate) {
                ASSERT_TRUE(demo.finishRun(*demo.handle(Gesture::doubleTap(L)).token));
            }
        }
        const Outcome opened = demo.handle(askedGesture(row.screen));
        ASSERT_EQ(opened.kind, Outcome::Kind::openMenu);

        // One above the open menu's token is a value that has not been handed out, so the menu
        // must not react to it.
        EXPECT_EQ(demo.pick(row.choice, RunToken{opened.token->value + 1}), PickResult::ignored);
        EXPECT_EQ(demo.busy(), opened.token) << "a stranger's pick leaves the menu pending";

        // With the right token the menu closes even when the choice does not suit the step; such a
        // pick is ignored but still uses up the token.
        EXPECT_EQ(demo.pick(row.choice, *opened.token), row.result);
        EXPECT_EQ(demo.isStepDone(), row.done);
        EXPECT_EQ(demo.busy(), std::nullopt) << "the menu has closed either way";
        EXPECT_EQ(demo.textLanguage().code(), QLatin1String(row.language));
        EXPECT_EQ(demo.textVersion(), row.version);
        // Every row gives a version, so the dereference holds.
        EXPECT_EQ(demo.text().toStdString(), prepared(*row.version, row.language));
        EXPECT_EQ(demo.pickWasAlreadyIn(), row.result == PickResult::alreadyIn);
        EXPECT_EQ(demo.pick(row.choice, *opened.token), PickResult::ignored) << "a pick is applied once";
        if (!row.done) {
            EXPECT_EQ(demo.handle(askedGesture(row.screen)).kind, Outcome::Kind::openMenu)
                << "the step takes another hold";
        }
    }
}

TEST(WelcomeDemo, AFinishedRunOnAMenuStepOnlyDropsThePendingMenu)
{
    WelcomeDemo demo = tourAt(Screen::restyle);
    const RunToken menu = *demo.handle(Gesture::longPress(R)).token;
    // The token matches, but a menu step can be completed only by a pick. finishRun therefore
    // reports false and still clears busy, unlike with a foreign token, which leaves the menu
    // pending.
    EXPECT_FALSE(demo.finishRun(menu));
    EXPECT_EQ(demo.busy(), std::nullopt);
    EXPECT_FALSE(demo.isStepDone());
}

TEST(WelcomeDemo, PicksOffTheMenuStepsAreIgnored)
{
    WelcomeDemo demo = tourAt(Screen::correct);
    const RunToken run = *demo.handle(Gesture::doubleTap(R)).token;
    // The token is the pending one, but correct is not a menu step, so pick leaves the run alone.
    // On a menu step an unsuitable pick would have cleared busy.
    EXPECT_EQ(demo.pick(Rewrite::restyle(Style::concise), run), PickResult::ignored);
    EXPECT_EQ(demo.busy(), run);
    EXPECT_FALSE(demo.isStepDone());
}

TEST(WelcomeDemo, AStepWithAnEmptyMenuIsDoneAtOnce)
{
    struct Row
    {
        Screen screen;
        bool noStyles;
    };
    // noStyles chooses which list is emptied: the styles for restyle, the languages for
    // translateInto. The other list stays filled, so the result depends on the step's own menu.
    for (const Row &row : {Row{Screen::restyle, true}, Row{Screen::translateInto, false}}) {
        SCOPED_TRACE(row.screen.rawValue().toStdString());
        WelcomeDemo::Settings empty = settings();
        if (row.noStyles)
            empty.styles.clear();
        else
            empty.languages.clear();
        WelcomeDemo demo = tourAt(row.screen, empty);
        // Without a menu there would be no way to complete the step, so it is done on arrival and
        // the hint says why. Otherwise canContinue would stay false for good.
        EXPECT_TRUE(demo.isStepDone());
        EXPECT_EQ(demo.stepHint(), Hint::menuEmpty());
        EXPECT_TRUE(demo.menuItems().isEmpty());
        EXPECT_TRUE(demo.canContinue(false));
        // The step is already done, so the gesture it would normally ask for is ignored.
        EXPECT_EQ(demo.handle(askedGesture(row.screen)), Outcome::none());

        demo.advance(empty);
        EXPECT_EQ(demo.stepHint(), std::nullopt) << "the next screen starts without it";
    }
}

TEST(WelcomeDemo, MenuItemsFollowTheStepAndTheSettings)
{
    WelcomeDemo::Settings given = settings();
    // Clearer comes before professional, the reverse of their order in the default settings, so
    // the test shows that the menu keeps the order it is given.
    given.styles = {Style::clearer, Style::professional};
    given.languages = {lang("it"), lang("ko")};
    const QList<Rewrite> styles = {Rewrite::restyle(Style::clearer), Rewrite::restyle(Style::professional)};
    const QList<Rewrite> languages = {Rewrite::translateInto(lang("it")), Rewrite::translateInto(lang("ko"))};
    for (const Screen screen : Screen::allCases()) {
        SCOPED_TRACE(screen.rawValue().toStdString());
        // The items are available as soon as the step is shown, before a hold opens the menu. The
        // other screens have none, even though both lists in the settings are filled.
        const QList<Rewrite> expected = screen == Screen::restyle         ? styles
                                        : screen == Screen::translateInto ? languages
                                                                          : QList<Rewrite>();
        EXPECT_EQ(tourAt(screen, given).menuItems(), expected);
    }
}

TEST(WelcomeDemo, ContinueIsAllowedByStepAndCondition)
{
    for (const Screen screen : Screen::allCases()) {
        SCOPED_TRACE(screen.rawValue().toStdString());
        const WelcomeDemo demo = tourAt(screen);
        // Only accessibility and signIn depend on the argument. Welcome and finish let the user
        // continue either way, and an undone practice step refuses either way.
        const bool ownCondition = screen == Screen::accessibility || screen == Screen::signIn;
        EXPECT_EQ(demo.canContinue(true), !screen.isPracticeStep());
        EXPECT_EQ(demo.canContinue(false), !screen.isPracticeStep() && !ownCondition);
    }
}

// A whole tour in French: the practice text is corrected, restyled, translated and translated
// again, each step showing the prepared version in the right language.
TEST(WelcomeDemo, ThePracticeTextThroughATour)
{
    const WelcomeDemo::Settings given = settings("fr", "en-GB");
    WelcomeDemo demo;
    demo.advance(given);
    EXPECT_EQ(demo.text(), DemoText::practiceText(QStringLiteral("fr")));

    EXPECT_TRUE(demo.finishRun(*demo.handle(Gesture::doubleTap(R)).token));
    EXPECT_EQ(demo.text().toStdString(), prepared(DemoText::Version::corrected(), "fr"));

    demo.advance(given);
    EXPECT_EQ(demo.text().toStdString(), prepared(DemoText::Version::corrected(), "fr")) << "unchanged";
    // The open menu holds token 2, as the correction took token 1. The translate run below gets 3
    // and the last menu 4.
    EXPECT_EQ(demo.pick(Rewrite::restyle(Style::professional), *demo.handle(Gesture::longPress(R)).token),
              PickResult::applied);
    EXPECT_EQ(demo.pickedStyle(), Style::professional);
    EXPECT_EQ(demo.text().toStdString(), prepared(DemoText::Version::style(Style::professional), "fr"));

    demo.advance(given);
    // The text is in the primary language, French, so the target is the secondary one.
    EXPECT_EQ(demo.translateTarget(), lang("en-GB"));
    EXPECT_EQ(demo.handle(Gesture::doubleTap(L)), Outcome::run(L, RunToken{3}));
    EXPECT_TRUE(demo.finishRun(RunToken{3}));
    EXPECT_EQ(demo.textLanguage(), lang("en-GB"));
    // The version survives the change of language: the professional text is now shown in en-GB,
    // and after the next pick in Japanese. A translation does not fall back to the corrected
    // version.
    EXPECT_EQ(demo.text().toStdString(), prepared(DemoText::Version::style(Style::professional), "en-GB"));

    demo.advance(given);
    EXPECT_EQ(demo.pick(Rewrite::translateInto(lang("ja")), *demo.handle(Gesture::longPress(L)).token),
              PickResult::applied);
    // The text was in en-GB when Japanese was picked, so this counts as a real translation and not
    // as already in that language.
    EXPECT_EQ(demo.pickedLanguage(), lang("ja"));
    EXPECT_FALSE(demo.pickWasAlreadyIn());
    EXPECT_EQ(demo.text().toStdString(), prepared(DemoText::Version::style(Style::professional), "ja"));
    EXPECT_EQ(demo.lastToken(), 4);

    demo.advance(given);
    EXPECT_EQ(demo.screen(), Screen::accessibility);
    EXPECT_EQ(demo.pickedStyle(), Style::professional) << "picks are kept to the end of the tour";
    EXPECT_EQ(demo.pickedLanguage(), lang("ja"));
}

} // namespace
