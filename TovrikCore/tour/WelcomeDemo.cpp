/*
 * Drives a practice text through the tour: a move sets up a screen, a gesture is judged against
 * what that screen asks for, and the answer to a run or menu rewrites the text and marks the step
 * done. Handing out a token makes the step busy, and it stays so until that token is answered or
 * cancelled, or a move drops it. The text, its version and its language carry over between steps,
 * so a later step works on what the earlier ones left. Practice menus are built from the settings
 * stored at the last move.
 */
#include "TovrikCore/tour/WelcomeDemo.h"

#include <algorithm>

using Gesture = TriggerGestureDetector::Gesture;
using Hint = DemoCoach::Hint;

namespace {

// The supported language of an exact code; the tour's tables only hold supported codes.
std::optional<Language> supportedLanguage(const QString &code)
{
    const QList<Language> &all = Language::all();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&code](const Language &language) { return language.code() == code; });
    return found == all.end() ? std::nullopt : std::optional(*found);
}

} // namespace

WelcomeDemo::WelcomeDemo() : m_textLanguage(Language::englishUS()) {}

// The flags are cleared before the switch because a step with an empty menu marks itself done
// inside it. Earlier picks are kept, and only the correct step starts the text afresh.
void WelcomeDemo::enter(Screen screen, const Settings &settings)
{
    m_screen = screen;
    m_settings = settings;
    m_busy.reset();
    m_isStepDone = false;
    m_stepHint.reset();

    switch (screen.value()) {
    case Screen::correct: {
        const QString code = DemoText::practiceLanguage(settings.primary.code());
        // A code without a supported match falls back to English (US), and the text is then looked
        // up under the resulting language, so that text and language agree.
        m_textLanguage = supportedLanguage(code).value_or(Language::englishUS());
        m_textVersion.reset();
        m_text = DemoText::practiceText(m_textLanguage.code()).value_or(QString());
        break;
    }
    case Screen::restyle:
        // Nothing to practise: the step is done at once and says why.
        if (settings.styles.isEmpty()) {
            // Being done makes handle() ignore gestures and lets canContinue() pass; otherwise the
            // user would be stuck on a step with nothing to pick.
            m_isStepDone = true;
            m_stepHint = Hint::menuEmpty();
        }
        break;
    case Screen::translate:
        // A text in the language the user writes in goes to the one they translate into; any
        // other text comes home to the language they write in.
        m_translateTarget =
            m_textLanguage.code() == settings.primary.code() ? settings.secondary : settings.primary;
        break;
    case Screen::translateInto:
        if (settings.languages.isEmpty()) {
            m_isStepDone = true;
            m_stepHint = Hint::menuEmpty();
        }
        break;
    case Screen::welcome:
    case Screen::accessibility:
    case Screen::signIn:
    case Screen::finish:
        break;
    }
}

void WelcomeDemo::advance(const Settings &settings)
{
    if (m_screen == Screen::finish)
        return;
    // Relies on the enumerators standing in tour order. The last one, finish, has already
    // returned, so adding one stays in range.
    auto next = Screen::Case(m_screen.value() + 1);
    if (next == Screen::signIn && !settings.hasAccount)
        next = Screen::finish;
    enter(next, settings);
}

void WelcomeDemo::skip(const Settings &settings)
{
    // Does nothing from accessibility onwards, so a repeated skip cannot pull the tour back from
    // sign-in or finish.
    if (m_screen != Screen::welcome && !m_screen.isPracticeStep())
        return;
    m_screen = Screen::accessibility;
    m_settings = settings;
    m_busy.reset();
    m_stepHint.reset();
    m_isStepDone = false;
}

WelcomeDemo::RunToken WelcomeDemo::newToken()
{
    // Counted up before use, so the first token is 1. Moves clear m_busy but leave this count
    // alone, so a late answer from an earlier screen cannot match a newer run.
    m_lastToken += 1;
    m_busy = RunToken{m_lastToken};
    return *m_busy;
}

WelcomeDemo::Outcome WelcomeDemo::handle(const Gesture &gesture)
{
    const std::optional<Screen::StepGesture> asked = m_screen.gesture();
    if (!asked || m_isStepDone || m_busy)
        return Outcome::none();
    const bool asksHold = asked->kind == DemoCoach::Kind::hold;

    switch (gesture.kind) {
    case Gesture::Kind::doubleTap:
        // The side is judged before the kind: on the translate step, which asks for a left double
        // tap, a right long press gets the wrong-side hint and not the one about holding.
        if (gesture.side != asked->side)
            return Outcome::hint(Hint::wrongSide(*gesture.side));
        if (asksHold)
            return Outcome::hint(Hint::tapOnHoldStep());
        return Outcome::run(asked->side, newToken());
    case Gesture::Kind::armed:
        // Arming yields a hint at most and takes no token, so the step is still free when the long
        // press arrives to open the menu.
        if (asksHold && gesture.side == asked->side)
            return Outcome::hint(Hint::chipShowing());
        return Outcome::none();
    case Gesture::Kind::longPress:
        if (gesture.side != asked->side)
            return Outcome::hint(Hint::wrongSide(*gesture.side));
        if (!asksHold)
            return Outcome::hint(Hint::holdOnTapStep());
        return Outcome::openMenu(asked->side, newToken());
    case Gesture::Kind::disarmed:
        break;
    }
    return Outcome::none();
}

void WelcomeDemo::showVersion(const DemoText::Version &version, const Language &language)
{
    // Version and language are recorded even when no prepared text exists for them; only the text
    // itself then stays as it was.
    m_textVersion = version;
    m_textLanguage = language;
    if (const std::optional<QString> prepared = DemoText::text(version, language.code()))
        m_text = *prepared;
}

bool WelcomeDemo::finishRun(RunToken token)
{
    // An empty m_busy equals no token, so a second answer for the same run is dropped as well.
    if (m_busy != token)
        return false;
    m_busy.reset();
    switch (m_screen.value()) {
    case Screen::correct:
        showVersion(DemoText::Version::corrected(), m_textLanguage);
        break;
    case Screen::translate:
        // Keeps the version reached so far: a text restyled in the step before is shown in that
        // same style in the target language. A text that still has its slips moves to the
        // corrected version.
        showVersion(m_textVersion.value_or(DemoText::Version::corrected()),
                    m_translateTarget.value_or(m_textLanguage));
        break;
    default:
        return false;
    }
    m_isStepDone = true;
    return true;
}

WelcomeDemo::PickResult WelcomeDemo::pick(const Rewrite &choice, RunToken token)
{
    if (m_busy != token)
        return PickResult::ignored;
    if (m_screen == Screen::translateInto) {
        const auto *into = choice.as<Rewrite::TranslateInto>();
        // The menu that sent the choice has closed, so its token can never be answered again:
        // keeping it pending would leave the step deaf to every further gesture.
        m_busy.reset();
        if (!into)
            return PickResult::ignored;
        m_pickedLanguage = into->language;
        // Must be compared before showVersion(), which overwrites m_textLanguage with the picked
        // language and would make this true for each pick.
        m_pickWasAlreadyIn = into->language == m_textLanguage;
        showVersion(m_textVersion.value_or(DemoText::Version::corrected()), into->language);
    } else if (m_screen == Screen::restyle) {
        const auto *restyle = choice.as<Rewrite::Restyle>();
        m_busy.reset();
        if (!restyle)
            return PickResult::ignored;
        m_pickedStyle = restyle->style;
        showVersion(DemoText::Version::style(restyle->style), m_textLanguage);
    } else {
        return PickResult::ignored;
    }
    m_isStepDone = true;
    return m_screen == Screen::translateInto && m_pickWasAlreadyIn ? PickResult::alreadyIn
                                                                   : PickResult::applied;
}

bool WelcomeDemo::cancelRun(RunToken token)
{
    if (m_busy != token)
        return false;
    m_busy.reset();
    return true;
}

bool WelcomeDemo::canContinue(bool given) const
{
    // The caller's condition counts only on the accessibility and sign-in screens; a practice step
    // goes by its own done flag, and welcome and finish always let the user on.
    if (m_screen.isPracticeStep())
        return m_isStepDone;
    if (m_screen == Screen::accessibility || m_screen == Screen::signIn)
        return given;
    return true;
}

QList<Rewrite> WelcomeDemo::menuItems() const
{
    QList<Rewrite> items;
    if (!m_settings)
        return items;
    if (m_screen == Screen::restyle) {
        for (const Rewrite::Style style : m_settings->styles)
            items.append(Rewrite::restyle(style));
    } else if (m_screen == Screen::translateInto) {
        for (const Language &language : m_settings->languages)
            items.append(Rewrite::translateInto(language));
    }
    return items;
}
