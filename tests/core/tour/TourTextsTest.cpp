/*
 * Checks the exact wording that the welcome tour shows: step titles, announcements, key captions,
 * explanations, coaching hints and the line shown once a step is done. Wording that depends on the
 * screen alone is compared through tables, while wording that depends on the settings or the
 * practice text is read from a WelcomeDemo advanced to the step in question. Result lines also
 * need the step completed, so that test sends the gesture the step asks for and hands the token
 * from its outcome back to finishRun or pick.
 */
#include "TourPrinters.h"

#include "TovrikCore/gesture/ShiftKeyNames.h"
#include "TovrikCore/tour/TourTexts.h"
#include "TovrikCore/tour/WelcomeDemo.h"

#include <gtest/gtest.h>

namespace tour_texts_test {

using Screen = WelcomeDemo::Screen;
using Gesture = TriggerGestureDetector::Gesture;
using Hint = DemoCoach::Hint;
using Style = Rewrite::Style;

constexpr auto L = TriggerSide::left;
constexpr auto R = TriggerSide::right;

// The result is dereferenced unchecked, so pass only codes that fromIdentifier recognises.
Language lang(const char *code)
{
    return *Language::fromIdentifier(QString::fromLatin1(code));
}

// Expected sentences take language names from here instead of spelling them out, so they hold
// whichever locale interfaceLocale returns.
QString nameOf(const char *code)
{
    return lang(code).displayName(Language::interfaceLocale());
}

// The fields are filled by position. The last one says that the user has an account, which tourAt
// needs to reach signIn: without an account the tour goes from accessibility straight to finish.
WelcomeDemo::Settings settings(const char *primary, const char *secondary,
                               QList<Style> styles = {Style::concise})
{
    return {lang(primary), lang(secondary), styles, {lang("de")}, true};
}

// Walks forward with advance and performs no gesture, so the practice text stays as it started.
// The loop has no other exit: ask only for a screen that the given settings lead to, because
// finish advances to itself and the loop would then run forever.
WelcomeDemo tourAt(Screen screen, const WelcomeDemo::Settings &given)
{
    WelcomeDemo demo;
    while (demo.screen() != screen)
        demo.advance(given);
    return demo;
}

TEST(TourTexts, ScreenTitlesAnnouncementsAndContinueHints)
{
    struct Row
    {
        Screen screen;
        const char *title;
        const char *announcement;
        const char *continueHint;
    };
    // On the four practice steps the announcement is the title behind "Step n of 4. "; the other
    // screens have no title and announce a heading of their own. The continue hint is empty on
    // welcome and finish, where nothing has to happen before Continue.
    const Row rows[] = {
        {Screen::welcome, "", "Welcome to Tovrik", ""},
        {Screen::correct, "Double-tap right Shift to correct it",
         "Step 1 of 4. Double-tap right Shift to correct it", "Double-tap the right Shift first."},
        {Screen::restyle, "Hold right Shift for half a second, then let go",
         "Step 2 of 4. Hold right Shift for half a second, then let go",
         "Hold the right Shift and pick from the menu first."},
        {Screen::translate, "Double-tap left Shift to translate it",
         "Step 3 of 4. Double-tap left Shift to translate it", "Double-tap the left Shift first."},
        {Screen::translateInto, "Hold left Shift for half a second, then let go",
         "Step 4 of 4. Hold left Shift for half a second, then let go",
         "Hold the left Shift and pick from the menu first."},
        {Screen::accessibility, "", "Allow Accessibility", "Allow Accessibility, or choose Later, first."},
        {Screen::signIn, "", "Sign in to Tovrik", "Sign in, or choose Not Now, first."},
        {Screen::finish, "", "That's the tour", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.screen.rawValue().toStdString());
        // As std::string the value is compared with the char pointer by content, and a failure
        // prints readable text.
        EXPECT_EQ(row.screen.stepTitle().toStdString(), row.title);
        EXPECT_EQ(row.screen.announcement().toStdString(), row.announcement);
        EXPECT_EQ(row.screen.continueHint().toStdString(), row.continueHint);
    }
}

TEST(TourTexts, WelcomeRowsAndKeyCaptions)
{
    const QList<TourTexts::Row> rows = TourTexts::welcomeRows();
    // A wrong count has to stop the test here, since the loop below indexes rows 0 to 3.
    ASSERT_EQ(rows.size(), 4);
    // Each row holds the side, the text without the key's name and the same text with it: "Hold:
    // ..." becomes "Hold right Shift: ...". The rows follow the order of the practice steps.
    const TourTexts::Row expected[] = {
        {R, "Double-tap: correct spelling and grammar",
         "Double-tap right Shift: correct spelling and grammar"},
        {R, "Hold: rewrite in another style", "Hold right Shift: rewrite in another style"},
        {L, "Double-tap: translate, double-tap again to put the original back",
         "Double-tap left Shift: translate, double-tap again to put the original back"},
        {L, "Hold: translate into a language", "Hold left Shift: translate into a language"},
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[i], expected[i]) << i;

    EXPECT_EQ(TourTexts::keyCaption(Screen::correct), QStringLiteral("right ⇧ Shift: tap, tap"));
    EXPECT_EQ(TourTexts::keyCaption(Screen::restyle), QStringLiteral("right ⇧ Shift: hold"));
    EXPECT_EQ(TourTexts::keyCaption(Screen::translate), QStringLiteral("left ⇧ Shift: tap, tap"));
    EXPECT_EQ(TourTexts::keyCaption(Screen::translateInto), QStringLiteral("left ⇧ Shift: hold"));
    // Screens that ask for no gesture have no key to caption.
    for (const Screen screen : {Screen::welcome, Screen::accessibility, Screen::signIn, Screen::finish})
        EXPECT_TRUE(TourTexts::keyCaption(screen).isEmpty());

    EXPECT_EQ(ShiftKey::keycapLabel(L), QStringLiteral("Left ⇧"));
    EXPECT_EQ(ShiftKey::keycapLabel(R), QStringLiteral("Right ⇧"));
    EXPECT_EQ(TourTexts::stepHeader(3), QStringLiteral("Step 3 of 4"));
    EXPECT_EQ(TourTexts::keyboardDrawingValue(L), QStringLiteral("left Shift is marked"));
}

TEST(TourTexts, RestyleExplanationCountsTheNumberedStyles)
{
    const Style all[] = {Style::professional, Style::concise, Style::clearer, Style::email};
    struct Row
    {
        int styles;
        int named;
    };
    // The last number key named is the count of styles held between 1 and 9: 0 styles still give
    // "1 to 1", 4 give "1 to 4" and 12 give "1 to 9".
    for (const Row row : {Row{0, 1}, Row{1, 1}, Row{4, 4}, Row{12, 9}}) {
        QList<Style> styles;
        // Repeats the four styles to fill the list, so 12 entries hold each style three times.
        // That the text then says 9 and not 4 shows that entries are counted, not distinct styles.
        for (int i = 0; i < row.styles; ++i)
            styles.append(all[i % 4]);
        const WelcomeDemo demo = tourAt(Screen::restyle, settings("en-US", "fr", styles));
        EXPECT_EQ(demo.explanation(),
                  QStringLiteral("Opens Rewrite As. Pick a style with the pointer, the arrows "
                                 "and Return, or keys 1 to %1.")
                      .arg(row.named))
            << row.styles << " styles";
    }
}

TEST(TourTexts, ExplanationsOfTheOtherSteps)
{
    const WelcomeDemo::Settings english = settings("en-US", "fr");
    EXPECT_EQ(tourAt(Screen::correct, english).explanation(),
              QStringLiteral("Fixes spelling, grammar and punctuation, then replaces the selected text."));
    // No run has happened on the way, so the practice text is still in en-US and the target is the
    // secondary language.
    EXPECT_EQ(tourAt(Screen::translate, english).explanation(),
              QStringLiteral("Text in %1 goes to %2, the language you translate into.")
                  .arg(nameOf("en-US"), nameOf("fr")));
    // Japanese has no practice text: the English one comes home to Japanese.
    EXPECT_EQ(tourAt(Screen::translate, settings("ja", "fr")).explanation(),
              QStringLiteral("Text in any other language goes to %1, the language you write in.")
                  .arg(nameOf("ja")));
    EXPECT_EQ(tourAt(Screen::translateInto, english).explanation(),
              QStringLiteral("Opens Translate Into. Pick any language, for this one selection."));
    for (const Screen screen : {Screen::welcome, Screen::accessibility, Screen::signIn, Screen::finish})
        EXPECT_TRUE(tourAt(screen, english).explanation().isEmpty());
}

TEST(TourTexts, HintTextsSpeakOfTheStepsKey)
{
    // The hint carries the side that was pressed and the screen supplies the side to use:
    // wrongSide(R) on translate, a left-hand step, names the right key first and then the left.
    EXPECT_EQ(Hint::wrongSide(R).text(Screen::translate),
              QStringLiteral("That was the right Shift. Use the left one, marked below."));
    EXPECT_EQ(Hint::wrongSide(L).text(Screen::correct),
              QStringLiteral("That was the left Shift. Use the right one, marked below."));
    // The screen also decides what is said to be hidden and which part of Settings to open: styles
    // for restyle, languages for translateInto.
    EXPECT_EQ(Hint::menuEmpty().text(Screen::restyle),
              QStringLiteral("Settings hides every style, so holding right Shift does nothing. Show some in "
                             "Settings, Rewrite."));
    EXPECT_EQ(
        Hint::menuEmpty().text(Screen::translateInto),
        QStringLiteral("Settings hides every language, so holding left Shift does nothing. Show some in "
                       "Settings, Translate."));
    EXPECT_EQ(Hint::menuEmpty().text(Screen::welcome), Hint::menuEmpty().text(Screen::correct))
        << "off the practice steps the right side is meant";

    // These texts do not vary with the screen, so each one is compared on all four practice steps.
    const std::pair<Hint, const char *> fixed[] = {
        {Hint::tapTwice(), "Tap twice, and a little quicker."},
        {Hint::tooSlow(), "That press was too slow. Tap faster, under a third of a second."},
        {Hint::holdLonger(), "Almost. Keep holding until the small chip appears."},
        {Hint::heldTooLong(), "Held too long. Past two seconds the menu goes away, so let go sooner."},
        {Hint::interrupted(),
         "Typing or clicking cancelled it. Press only the Shift key, nothing in between."},
        {Hint::oneAtATime(), "Use one Shift key at a time."},
        {Hint::tapOnHoldStep(), "That was a double tap. Hold the key for half a second, then let go."},
        {Hint::holdOnTapStep(), "That was a hold. Tap twice, quickly."},
        {Hint::chipShowing(), "The chip is showing. Let go now."},
        {Hint::menuClosed(), "Menu closed. Hold the key again to reopen it."},
    };
    for (const auto &[hint, text] : fixed) {
        for (const Screen screen : Screen::practiceSteps())
            EXPECT_EQ(hint.text(screen).toStdString(), text);
    }
    EXPECT_EQ(DemoCoach::explanation(DemoCoach::Kind::doubleTap),
              QStringLiteral("Two quick taps on the same Shift key, each under a third of a second."));
    EXPECT_EQ(DemoCoach::explanation(DemoCoach::Kind::hold),
              QStringLiteral("Keep holding until a small chip appears at the text, then let go."));
}

// One demo first goes through the whole tour to show that no result line is present on arrival at
// a screen, even right after a completed step. The exact lines are then read from fresh tours.
TEST(TourTexts, ResultLinesOnceAStepIsDone)
{
    const WelcomeDemo::Settings given = settings("en-US", "fr", {Style::clearer});
    WelcomeDemo demo;
    for (const Screen screen : Screen::allCases()) {
        SCOPED_TRACE(screen.rawValue().toStdString());
        // A new demo already shows welcome, so the first pass must not advance. From then on the
        // order of allCases has to match the order of the tour.
        if (screen != Screen::welcome)
            demo.advance(given);
        ASSERT_EQ(demo.screen(), screen);
        EXPECT_EQ(demo.resultText(), std::nullopt) << "nothing before the step is done";
        const std::optional<Screen::StepGesture> asked = screen.gesture();
        if (!asked)
            continue;
        const auto outcome =
            demo.handle(asked->kind == DemoCoach::Kind::doubleTap ? Gesture::doubleTap(asked->side)
                                                                  : Gesture::longPress(asked->side));
        // A double-tap step answers with a run and a hold step with a menu; both carry the token
        // that the completing call must give back.
        if (outcome.kind == WelcomeDemo::Outcome::Kind::run)
            ASSERT_TRUE(demo.finishRun(*outcome.token));
        else if (screen == Screen::restyle)
            demo.pick(Rewrite::restyle(Style::clearer), *outcome.token);
        else
            demo.pick(Rewrite::translateInto(lang("de")), *outcome.token);
        // If the step were not done, the next screen's check for a missing result would prove
        // little, as there would be nothing to clear.
        ASSERT_TRUE(demo.isStepDone());
    }

    const auto resultOn = [&](Screen screen, auto &&complete) {
        WelcomeDemo step = tourAt(screen, given);
        complete(step);
        return step.resultText().value_or(QStringLiteral("<none>"));
    };
    const auto run = [](WelcomeDemo &step) {
        step.finishRun(*step.handle(Gesture::doubleTap(step.screen().stepSide())).token);
    };
    // The choice is captured by value because the returned lambda outlives this parameter.
    const auto pickWith = [](Rewrite choice) {
        return [choice](WelcomeDemo &step) {
            step.pick(choice, *step.handle(Gesture::longPress(step.screen().stepSide())).token);
        };
    };
    EXPECT_EQ(resultOn(Screen::correct, run),
              QStringLiteral("Corrected. Spelling, grammar and punctuation are fixed."));
    EXPECT_EQ(resultOn(Screen::restyle, pickWith(Rewrite::restyle(Style::clearer))),
              QStringLiteral("Rewritten as Clearer. Each style fixes errors too."));
    EXPECT_EQ(
        resultOn(Screen::translate, run),
        QStringLiteral("Translated. A second double tap within 10 minutes would put your original back."));
    EXPECT_EQ(resultOn(Screen::translateInto, pickWith(Rewrite::translateInto(lang("de")))),
              QStringLiteral("Translated into %1, whatever language the text was in.").arg(nameOf("de")));
    // The text is still in en-US here, so picking en-US leaves it alone. The pick is accepted
    // although the settings list only German.
    EXPECT_EQ(resultOn(Screen::translateInto, pickWith(Rewrite::translateInto(lang("en-US")))),
              QStringLiteral("Already in %1, so the text stays as it is.").arg(nameOf("en-US")));
}

TEST(TourTexts, FixedTextsOfTheViews)
{
    EXPECT_EQ(TourTexts::welcomeHeading(), QStringLiteral("Welcome to Tovrik"));
    EXPECT_EQ(TourTexts::welcomeClosing(),
              QStringLiteral("The tour takes about a minute. Nothing in it is sent anywhere."));
    EXPECT_EQ(TourTexts::finishTitle(), QStringLiteral("Finish"));
    EXPECT_EQ(TourTexts::showMeHint(), QStringLiteral("Plays the gesture and completes this step."));
}

} // namespace tour_texts_test
