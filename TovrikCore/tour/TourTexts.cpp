#include "TovrikCore/tour/TourTexts.h"

#include "TovrikCore/app/CoreStrings.h"
#include "TovrikCore/gesture/ShiftKeyNames.h"
#include "TovrikCore/tour/DemoCoach.h"
#include "TovrikCore/tour/WelcomeDemo.h"

#include <algorithm>

using Hint = DemoCoach::Hint;
using Screen = WelcomeScreen;

namespace {

QString languageName(const std::optional<Language> &language)
{
    return language ? language->displayName(Language::interfaceLocale()) : QString();
}

} // namespace

// Texts of a screen.

QString WelcomeScreen::stepTitle() const
{
    switch (m_value) {
    case correct:
        //: A tour step's title, it: the practice text
        return CoreStrings::tr("Double-tap right Shift to correct it");
    case restyle:
        //: A tour step's title
        return CoreStrings::tr("Hold right Shift for half a second, then let go");
    case translate:
        //: A tour step's title, it: the practice text
        return CoreStrings::tr("Double-tap left Shift to translate it");
    case translateInto:
        //: A tour step's title
        return CoreStrings::tr("Hold left Shift for half a second, then let go");
    case welcome:
    case accessibility:
    case signIn:
    case finish:
        break;
    }
    return {};
}

QString WelcomeScreen::announcement() const
{
    switch (m_value) {
    case welcome:
        //: The welcome tour's first screen: its heading, and what a screen reader hears
        return CoreStrings::tr("Welcome to Tovrik");
    case correct:
    case restyle:
    case translate:
    case translateInto:
        //: Screen reader, a tour step's number and title
        return CoreStrings::tr("Step %1 of 4. %2").arg(*stepNumber()).arg(stepTitle());
    case accessibility:
        //: A screen reader, when the tour's accessibility screen is shown
        return CoreStrings::tr("Allow Accessibility");
    case signIn:
        //: A screen reader, when the tour's sign-in screen is shown
        return CoreStrings::tr("Sign in to Tovrik");
    case finish:
        //: A screen reader, when the tour's last screen is shown
        return CoreStrings::tr("That's the tour");
    }
    return {};
}

QString WelcomeScreen::continueHint() const
{
    const QString key = ShiftKey::inlineName(stepSide());
    switch (m_value) {
    case correct:
    case translate:
        //: Why the tour's Continue button is disabled; %1: right Shift or left Shift
        return CoreStrings::tr("Double-tap the %1 first.").arg(key);
    case restyle:
    case translateInto:
        //: Why the tour's Continue button is disabled; %1: right Shift or left Shift
        return CoreStrings::tr("Hold the %1 and pick from the menu first.").arg(key);
    case accessibility:
        //: Why the tour's Continue button is disabled
        return CoreStrings::tr("Allow Accessibility, or choose Later, first.");
    case signIn:
        //: Why the tour's Continue button is disabled
        return CoreStrings::tr("Sign in, or choose Not Now, first.");
    case welcome:
    case finish:
        break;
    }
    return {};
}

// Texts of a hint and of a gesture kind.

QString DemoCoach::Hint::text(WelcomeScreen screen) const
{
    const TriggerSide stepSide = screen.stepSide();
    switch (value) {
    case Case::wrongSide: {
        const QString used = ShiftKey::inlineName(side.value_or(opposite(stepSide)));
        if (stepSide == TriggerSide::left) {
            //: A tour hint after the wrong Shift key; %1: the key that was used, right Shift
            return CoreStrings::tr("That was the %1. Use the left one, marked below.").arg(used);
        }
        //: A tour hint after the wrong Shift key; %1: the key that was used, left Shift
        return CoreStrings::tr("That was the %1. Use the right one, marked below.").arg(used);
    }
    case Case::tapTwice:
        //: A tour hint after a single tap
        return CoreStrings::tr("Tap twice, and a little quicker.");
    case Case::tooSlow:
        //: A tour hint after a press too long for a tap
        return CoreStrings::tr("That press was too slow. Tap faster, under a third of a second.");
    case Case::holdLonger:
        //: A tour hint after a hold let go too early
        return CoreStrings::tr("Almost. Keep holding until the small chip appears.");
    case Case::heldTooLong:
        //: A tour hint after a hold of two seconds or more
        return CoreStrings::tr("Held too long. Past two seconds the menu goes away, so let go sooner.");
    case Case::interrupted:
        //: A tour hint after another key or a click during a gesture
        return CoreStrings::tr(
            "Typing or clicking cancelled it. Press only the Shift key, nothing in between.");
    case Case::oneAtATime:
        //: A tour hint after both Shift keys were held
        return CoreStrings::tr("Use one Shift key at a time.");
    case Case::tapOnHoldStep:
        //: A tour hint on a step that asks for a hold
        return CoreStrings::tr("That was a double tap. Hold the key for half a second, then let go.");
    case Case::holdOnTapStep:
        //: A tour hint on a step that asks for a double tap
        return CoreStrings::tr("That was a hold. Tap twice, quickly.");
    case Case::chipShowing:
        //: A tour hint while the Shift key is held long enough
        return CoreStrings::tr("The chip is showing. Let go now.");
    case Case::menuClosed:
        //: A tour hint after its menu closed without a choice
        return CoreStrings::tr("Menu closed. Hold the key again to reopen it.");
    case Case::menuEmpty:
        if (stepSide == TriggerSide::left) {
            //: A tour hint when the Translate Into menu has no entries
            return CoreStrings::tr("Settings hides every language, so holding left Shift does nothing. "
                                   "Show some in Settings, Translate.");
        }
        //: A tour hint when the Rewrite As menu has no entries
        return CoreStrings::tr("Settings hides every style, so holding right Shift does nothing. "
                               "Show some in Settings, Rewrite.");
    }
    return {};
}

QString DemoCoach::explanation(Kind kind)
{
    if (kind == Kind::doubleTap) {
        //: How to double-tap, in the tour's hint line
        return CoreStrings::tr("Two quick taps on the same Shift key, each under a third of a second.");
    }
    //: How to hold, in the tour's hint line
    return CoreStrings::tr("Keep holding until a small chip appears at the text, then let go.");
}

// Texts of the tour's state.

QString WelcomeDemo::explanation() const
{
    switch (m_screen.value()) {
    case Screen::correct:
        //: The correct step's explanation
        return CoreStrings::tr("Fixes spelling, grammar and punctuation, then replaces the selected text.");
    case Screen::restyle: {
        // Only the first nine entries of a hold menu take a number key.
        const int count = std::clamp(int(menuItems().size()), 1, 9);
        //: The restyle step. The count is how many styles take a number key, at least 1
        return CoreStrings::tr("Opens Rewrite As. Pick a style with the pointer, the arrows and Return, "
                               "or keys 1 to %1.")
            .arg(count);
    }
    case Screen::translate:
        if (!m_settings || !m_translateTarget)
            return {};
        if (m_translateTarget->code() == m_settings->secondary.code()) {
            //: The translate step's explanation; %1 and %2: language names
            return CoreStrings::tr("Text in %1 goes to %2, the language you translate into.")
                .arg(languageName(m_settings->primary), languageName(m_translateTarget));
        }
        //: The translate step's explanation; %1: a language name
        return CoreStrings::tr("Text in any other language goes to %1, the language you write in.")
            .arg(languageName(m_translateTarget));
    case Screen::translateInto:
        //: The translate-into step's explanation
        return CoreStrings::tr("Opens Translate Into. Pick any language, for this one selection.");
    case Screen::welcome:
    case Screen::accessibility:
    case Screen::signIn:
    case Screen::finish:
        break;
    }
    return {};
}

std::optional<QString> WelcomeDemo::resultText() const
{
    if (!m_isStepDone)
        return std::nullopt;
    switch (m_screen.value()) {
    case Screen::correct:
        //: The correct step done
        return CoreStrings::tr("Corrected. Spelling, grammar and punctuation are fixed.");
    case Screen::restyle:
        //: The restyle step done, with the style picked
        return CoreStrings::tr("Rewritten as %1. Each style fixes errors too.")
            .arg(m_pickedStyle ? m_pickedStyle->title() : QString());
    case Screen::translate:
        //: The translate step done
        return CoreStrings::tr("Translated. A second double tap within 10 minutes would put your original "
                               "back.");
    case Screen::translateInto:
        if (m_pickWasAlreadyIn) {
            //: The translate-into step done; %1: the language picked, which the text was in
            return CoreStrings::tr("Already in %1, so the text stays as it is.")
                .arg(languageName(m_pickedLanguage));
        }
        //: The translate-into step done; %1: the language picked
        return CoreStrings::tr("Translated into %1, whatever language the text was in.")
            .arg(languageName(m_pickedLanguage));
    case Screen::welcome:
    case Screen::accessibility:
    case Screen::signIn:
    case Screen::finish:
        break;
    }
    return std::nullopt;
}

// The welcome screen, the keyboard caption and the fixed texts.

QList<TourTexts::Row> TourTexts::welcomeRows()
{
    QList<Row> rows;
    rows.append({TriggerSide::right,
                 //: A row of the welcome screen, after the Right Shift key cap
                 CoreStrings::tr("Double-tap: correct spelling and grammar"),
                 //: A screen reader, a row of the welcome screen
                 CoreStrings::tr("Double-tap right Shift: correct spelling and grammar")});
    rows.append({TriggerSide::right,
                 //: A row of the welcome screen, after the Right Shift key cap
                 CoreStrings::tr("Hold: rewrite in another style"),
                 //: A screen reader, a row of the welcome screen
                 CoreStrings::tr("Hold right Shift: rewrite in another style")});
    rows.append(
        {TriggerSide::left,
         //: A row of the welcome screen, after the Left Shift key cap
         CoreStrings::tr("Double-tap: translate, double-tap again to put the original back"),
         //: A screen reader, a row of the welcome screen
         CoreStrings::tr("Double-tap left Shift: translate, double-tap again to put the original back")});
    rows.append({TriggerSide::left,
                 //: A row of the welcome screen, after the Left Shift key cap
                 CoreStrings::tr("Hold: translate into a language"),
                 //: A screen reader, a row of the welcome screen
                 CoreStrings::tr("Hold left Shift: translate into a language")});
    return rows;
}

QString TourTexts::keyCaption(WelcomeScreen screen)
{
    const std::optional<WelcomeScreen::StepGesture> asked = screen.gesture();
    if (!asked)
        return {};
    const QString key = ShiftKey::inlineNameWithSymbol(asked->side);
    if (asked->kind == DemoCoach::Kind::doubleTap) {
        //: Under the tour's keyboard drawing, such as: left ⇧ Shift: tap, tap
        return CoreStrings::tr("%1: tap, tap").arg(key);
    }
    //: Under the tour's keyboard drawing, such as: left ⇧ Shift: hold
    return CoreStrings::tr("%1: hold").arg(key);
}

QString TourTexts::welcomeHeading()
{
    //: The welcome tour's first screen: its heading, and what a screen reader hears
    return CoreStrings::tr("Welcome to Tovrik");
}

QString TourTexts::welcomeSubtitle()
{
    //: Under the welcome screen's heading
    return CoreStrings::tr("Select text in any app, tap a Shift key, and Tovrik corrects it or translates it "
                           "right where it is.");
}

QString TourTexts::welcomeClosing()
{
    //: The welcome screen's closing note
    return CoreStrings::tr("The tour takes about a minute. Nothing in it is sent anywhere.");
}

QString TourTexts::stepHeader(int stepNumber)
{
    //: A tour step's header line; %1: the step's number
    return CoreStrings::tr("Step %1 of 4").arg(stepNumber);
}

QString TourTexts::keyboardDrawingLabel()
{
    //: A screen reader, the tour's keyboard drawing
    return CoreStrings::tr("Keyboard drawing");
}

QString TourTexts::keyboardDrawingValue(TriggerSide marked)
{
    //: A screen reader, the tour's keyboard drawing; %1: right Shift or left Shift
    return CoreStrings::tr("%1 is marked").arg(ShiftKey::inlineName(marked));
}

QString TourTexts::practiceTextLabel()
{
    //: A screen reader, the tour's practice text
    return CoreStrings::tr("Practice text, selected");
}

QString TourTexts::workingNote()
{
    //: The tour's hint line while a practice run works
    return CoreStrings::tr("This practice result is written in advance. Nothing leaves your computer.");
}

QString TourTexts::clickToListen()
{
    //: The tour's hint line while its window is not active
    return CoreStrings::tr("Click in this window so it hears your keys.");
}

QString TourTexts::showMe()
{
    //: A tour button that plays the step's gesture
    return CoreStrings::tr("Show Me");
}

QString TourTexts::skipTour()
{
    //: A tour button
    return CoreStrings::tr("Skip Tour");
}

QString TourTexts::continueTitle()
{
    //: A tour button
    return CoreStrings::tr("Continue");
}

QString TourTexts::finishTitle()
{
    //: The tour's Continue button on its last screen
    return CoreStrings::tr("Finish");
}

QString TourTexts::showMeHint()
{
    //: A screen reader, the tour's Show Me button
    return CoreStrings::tr("Plays the gesture and completes this step.");
}
