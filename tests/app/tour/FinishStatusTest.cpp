// What the tour's last screen says of the account, for every situation an account can be in.
#include "Tovrik/tour/WelcomeView.h"
#include "Tovrik/tour/WelcomeWindowController.h"

#include <gtest/gtest.h>

namespace {

using Mode = AccountController::Mode;
using State = Account::State;

// The table is walked twice over: each row is checked on its own for status and title, then the
// detail texts of all rows are counted together after the loop.
TEST(FinishStatus, EveryAccountSituationHasItsOwnLines)
{
    const QString email = QStringLiteral("ana@example.com");
    struct Case
    {
        const char *name;
        Mode mode;
        State state;
        FinishStatus status;
        const char *title;
    };
    // The mode comes before the account: the last two rows hand in a signed-out state, yet the
    // expected status follows from the developer's token or the absent server. Within
    // Mode::account the access decides. An administrator falls in with the testers, and an access
    // that is still std::nullopt reads as plainly signed in, so nothing is promised before it is
    // known.
    const Case cases[] = {
        {"signed out", Mode::account, State::signedOut(), FinishStatus::signedOut,
         "You're not signed in yet"},
        {"on the waitlist", Mode::account, State::signedIn(email, Access::waitlist), FinishStatus::waitlist,
         "You're on the waitlist"},
        {"a tester", Mode::account, State::signedIn(email, Access::tester), FinishStatus::tester,
         "You're ready to go"},
        {"an administrator", Mode::account, State::signedIn(email, Access::admin), FinishStatus::tester,
         "You're ready to go"},
        {"a user", Mode::account, State::signedIn(email, Access::user), FinishStatus::signedIn,
         "You're signed in"},
        {"signed in, access not known", Mode::account, State::signedIn(email, std::nullopt),
         FinishStatus::signedIn, "You're signed in"},
        {"a developer's token", Mode::developerToken, State::signedOut(), FinishStatus::developerToken,
         "You're ready to go"},
        {"no server", Mode::unconfigured, State::signedOut(), FinishStatus::unconfigured,
         "No server is configured in this build"},
    };
    // A set drops repeats, so its size counts distinct texts. The eight rows lead to six statuses,
    // and one shared pair brings the count to five; a new status with its own text must raise that
    // number.
    QSet<QString> details;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FinishStatus status = WelcomeWindowController::finishStatus(c.mode, c.state);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(WelcomeScreens::finishTitle(status), QString::fromUtf8(c.title));
        details.insert(WelcomeScreens::finishDetail(status));
    }
    // The tester's and the developer's builds share their lines; every other situation has its own.
    EXPECT_EQ(details.size(), 5);
}

} // namespace
