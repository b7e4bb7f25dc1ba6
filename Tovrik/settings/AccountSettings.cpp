/*
 * Builds the account page of the settings and keeps it in step with the account controller. A
 * change signal queues a rebuild, which throws away the page's changing part and makes it again
 * from the controller's mode and, in account mode, from whether someone is signed in. The buttons
 * call the controller and don't touch the page themselves; its next signal brings the new look.
 * The access row is likewise built once from a fixed value and replaced along with the rest.
 */
#include "Tovrik/settings/AccountSettings.h"

#include "Tovrik/account/AccountController.h"
#include "Tovrik/settings/PausedNotice.h"
#include "Tovrik/settings/SettingsSymbols.h"
#include "Tovrik/widgets/AccessibleRole.h"
#include "Tovrik/widgets/StatusLabel.h"
#include "Tovrik/widgets/StatusTints.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

// Takes the palette's own text colour at 55% opacity, so it suits light and dark themes alike.
QColor secondary(const QPalette &palette)
{
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.55f);
    return colour;
}

// Has no parent yet; the layout it is added to hands it to the footer widget, which then owns it.
StatusLabel *warning(const QString &text)
{
    auto *label =
        new StatusLabel(QStringLiteral("exclamationmark.triangle.fill"), StatusTints::orange(), text);
    return label;
}

} // namespace

AccessRow::AccessRow(std::optional<Access> access, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(tr("Access"), this);
    // The status below already carries "Access" as its name and the level as its description, so a
    // screen reader would otherwise hear the label twice.
    AccessibleRole::hide(label);
    row->addWidget(label, 1);
    auto *status = new StatusLabel(symbol(access), tint(access, palette()), title(access), this);
    status->setAccessibleName(tr("Access"));
    status->setAccessibleDescription(title(access));
    row->addWidget(status, 0, Qt::AlignRight);
}

QString AccessRow::title(std::optional<Access> access)
{
    if (!access)
        //: An account's access level, when the server sent none
        return tr("Unknown");
    switch (*access) {
    case Access::waitlist:
        //: An account's access level
        return tr("On the waitlist");
    case Access::tester:
        //: An account's access level
        return tr("Tester");
    case Access::admin:
        //: An account's access level
        return tr("Admin");
    case Access::user:
        //: An account's access level
        return tr("User");
    }
    // Reached only by a value outside the four cases, which gives an empty title.
    return {};
}

QString AccessRow::symbol(std::optional<Access> access)
{
    if (!access)
        return QStringLiteral("questionmark.circle");
    switch (*access) {
    case Access::waitlist:
        return QStringLiteral("hourglass");
    case Access::tester:
    case Access::admin:
        return QStringLiteral("checkmark.circle.fill");
    case Access::user:
        return QStringLiteral("person.fill");
    }
    return {};
}

// An empty optional equals none of the levels, so an unknown access needs no check of its own and
// gets the same muted colour as a plain user.
QColor AccessRow::tint(std::optional<Access> access, const QPalette &palette)
{
    if (access == Access::waitlist)
        return StatusTints::orange();
    if (access == Access::tester || access == Access::admin)
        return StatusTints::green();
    return secondary(palette);
}

AccountSettings::AccountSettings(AccountController &account, Preferences &preferences, QWidget *parent)
    : Form(parent), m_account(account)
{
    // Must come first: rebuild() puts the changing part at index 1, right after this notice.
    addSection(new PausedNotice(preferences));
    // The braced list deduces one type, so a signal added here needs the same signature as the
    // others. The connection is queued because a rebuild discards the buttons, and a signal may be
    // sent while one of them is still handling its click.
    for (auto changed :
         {&AccountController::stateChanged, &AccountController::isSigningInChanged,
          &AccountController::failureChanged, &AccountController::credentialsLeftInStoreChanged})
        connect(&account, changed, this, &AccountSettings::rebuild, Qt::QueuedConnection);
    // The signals report only later changes, so the first build is called directly. The stretch is
    // added afterwards and stays below the part inserted at index 1.
    rebuild();
    addStretch();
}

void AccountSettings::rebuild()
{
    // Made again from the state, never patched; the old layout goes once its signal is done.
    const int at = m_layout ? column()->indexOf(m_layout) : 1;
    // Hidden and detached at once, since deleteLater() waits for the event loop and the old part
    // would otherwise show beside the new one. Detaching also takes it out of the column, which is
    // why its index is read beforehand.
    if (m_layout) {
        m_layout->hide();
        m_layout->setParent(nullptr);
        m_layout->deleteLater();
    }
    m_layout = new QWidget(this);
    auto *sections = new QVBoxLayout(m_layout);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(14);
    column()->insertWidget(at, m_layout);
    // The helpers below append their sections to m_layout's layout, so both must exist by now.
    switch (m_account.mode()) {
    case AccountController::Mode::unconfigured:
        unconfigured();
        break;
    case AccountController::Mode::developerToken:
        developerToken();
        break;
    case AccountController::Mode::account:
        if (m_account.state().isSignedIn())
            signedIn();
        else
            signedOut();
        break;
    }
}

void AccountSettings::unconfigured()
{
    auto *section = new FormSection;
    auto *text = new QLabel(tr("This build has no Tovrik server set, so it has no account."));
    text->setWordWrap(true);
    section->addRow(text);
    m_layout->layout()->addWidget(section);
}

void AccountSettings::developerToken()
{
    auto *section = new FormSection;
    section->addLabelledRow(tr("Account"), new QLabel(tr("Developer token")));
    section->setFooterText(
        tr("This build signs its requests with a developer token, so it uses no account."));
    m_layout->layout()->addWidget(section);
}

// The button has three forms: cancel while a sign-in can be cancelled, a disabled sign-in button
// while one runs that can't be, and an enabled one otherwise.
void AccountSettings::signedOut()
{
    auto *section = new FormSection;
    QPushButton *signIn;
    if (m_account.canCancelSignIn()) {
        //: Ends a sign-in that waits for the browser (the Mac's sign-in sheet has a Cancel button)
        signIn = new QPushButton(tr("Cancel Sign-In"));
        connect(signIn, &QPushButton::clicked, &m_account, &AccountController::cancelSignIn);
    } else {
        signIn = new QPushButton(tr("Sign In…"));
        signIn->setEnabled(!m_account.isSigningIn());
        connect(signIn, &QPushButton::clicked, &m_account, &AccountController::signIn);
    }
    section->addLabelledRow(tr("Not signed in"), signIn);

    auto *footer = new QWidget;
    auto *lines = new QVBoxLayout(footer);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    lines->addWidget(
        mutedLabel(tr("Tovrik needs an account to correct and translate your text. Sign in or create "
                      "one in your browser, with an email code or a passkey.")));
    // Both warnings can show at once, under the muted explanation.
    if (m_account.failure())
        lines->addWidget(warning(*m_account.failure()));
    if (m_account.credentialsLeftInStore())
        lines->addWidget(
            //: The session could not be deleted from the Secret Service; "keyring" stands where the
            //: Mac says "Keychain"
            warning(tr("Tovrik couldn't remove the session from the keyring. It tries again when you "
                       "open Settings.")));
    section->setFooterWidget(footer);
    m_layout->layout()->addWidget(section);
}

void AccountSettings::signedIn()
{
    const Account::State &state = m_account.state();
    auto *who = new FormSection;
    auto *email = new QLabel(state.email() ? *state.email() : tr("Unknown email"));
    // Lets the user select the address and copy it.
    email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    who->addLabelledRow(tr("Signed in as"), email);
    who->addRow(new AccessRow(state.access()));
    if (state.access() == Access::waitlist)
        who->setFooterText(
            tr("Corrections and translations start once your account leaves the waitlist. Settings "
               "shows the change when you open it."));
    m_layout->layout()->addWidget(who);

    auto *manage = new FormSection;
    auto *passkeys = new QPushButton(tr("Manage Passkeys…"));
    connect(passkeys, &QPushButton::clicked, &m_account, &AccountController::openAccountPage);
    manage->addLabelledRow(tr("Passkeys"), passkeys);
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    auto *remove = new QPushButton(tr("Delete Account…"));
    // Drawn as a destructive button; it only opens the account page.
    QPalette destructive = remove->palette();
    destructive.setColor(QPalette::ButtonText, QColor(0xD7, 0x26, 0x1E));
    remove->setPalette(destructive);
    connect(remove, &QPushButton::clicked, &m_account, &AccountController::openAccountPage);
    auto *out = new QPushButton(tr("Sign Out"));
    // Goes through this class's own slot, because signing out needs the current account and first
    // clears the old failure.
    connect(out, &QPushButton::clicked, this, &AccountSettings::signOut);
    row->addWidget(remove);
    row->addWidget(out);
    manage->addLabelledRow(tr("Account"), buttons);
    manage->setFooterText(
        tr("Passkeys, other sessions and account deletion are managed on the account page in your browser."));
    m_layout->layout()->addWidget(manage);
}

// Does nothing when the controller holds no account, and then keeps the failure too. Otherwise the
// failure is cleared first, so that an earlier message doesn't turn up in the signed-out footer.
void AccountSettings::signOut()
{
    Account *account = m_account.account();
    if (!account)
        return;
    m_account.clearFailure();
    // Runs on; the tab follows the controller's state when it changes.
    m_account.signOut(account);
}
