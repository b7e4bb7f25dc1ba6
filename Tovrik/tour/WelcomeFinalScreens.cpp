// The tour's last three screens: the accessibility switch, sign-in and the finish with its
// launch-at-login switch. They keep no state: every line is worked out again on each refresh.

#include "Tovrik/account/AccountController.h"
#include "Tovrik/shell/AccessibilityGrant.h"
#include "Tovrik/shell/AppServices.h"
#include "Tovrik/shell/LoginItem.h"
#include "Tovrik/shell/MenuBarGlyph.h"
#include "Tovrik/tour/TourSymbol.h"
#include "Tovrik/tour/WelcomeView.h"
#include "Tovrik/tour/WelcomeWindowController.h"
#include "Tovrik/widgets/AccessibleRole.h"
#include "Tovrik/widgets/StatusLabel.h"
#include "Tovrik/widgets/StatusTints.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A state line as the tour shows it: the symbol 6 points before its text.
StatusLabel *stateLine(QWidget *parent, bool semibold, bool callout = false)
{
    // The label starts with no text, colour or symbol. A screen's refresh() fills it through
    // set(), so a new state line needs its content assigned there.
    auto *label = new StatusLabel(QString(), QColor(), QString(), parent);
    label->setSymbolSpacing(6);
    if (semibold)
        label->setTitleFont(TourLook::semiboldFont(parent));
    // Runs after the semibold branch, so with both flags set the callout font would be set last.
    // The callers here pass at most one of the two.
    if (callout)
        label->setTitleFont(TourLook::calloutFont(parent));
    return label;
}

// The large symbol that leads a screen, in the tint; decorative.
TourSymbolView *leadingSymbol(const QString &name, WelcomeWindowController &controller, QWidget *parent)
{
    // The tint goes in as a function, so it can be worked out after construction. It holds the
    // controller by reference and the parent by pointer, so both must live for as long as the
    // symbol can call it.
    return new TourSymbolView(
        name, [&controller, parent] { return TourLook::tint(controller, parent); }, 34, parent);
}

// The constructor installs the layout on the widget, which can have one layout at a time, so call
// this once per widget. Zero margins let the finish form's rows reach its frame and bring their
// own insets.
QVBoxLayout *column(QWidget *widget, int spacing)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The large type means nothing to a screen reader, so the heading role is set as well to mark
// where a screen starts.
QLabel *heading(const QString &text, QWidget *parent)
{
    QLabel *label = TourLook::title(text, parent);
    AccessibleRole::set(label, QAccessible::Heading);
    return label;
}

// Shows one of four states: allowed, put off, asked and waiting, or not asked. The buttons only
// tell the controller what was chosen; the screen changes when refresh() next reads the controller
// and the grant.
class AccessibilityScreen final : public TourScreen
{
    // Its texts are looked up under its own name, where the string table files them.
    Q_DECLARE_TR_FUNCTIONS(AccessibilityScreen)

public:
    // Builds the widgets once and leaves the state line blank. Call refresh() before the screen is
    // shown, or the line stays empty and Later appears before anything was asked.
    AccessibilityScreen(WelcomeWindowController &controller, QWidget *parent)
        : TourScreen(parent), m_controller(controller)
    {
        QVBoxLayout *layout = column(this, 16);
        layout->addWidget(leadingSymbol(QStringLiteral("lock.shield"), controller, this));
        layout->addWidget(heading(tr("Allow Accessibility"), this));
        layout->addWidget(TourLook::paragraph(tr("Tovrik needs it to notice your Shift taps in any app, to "
                                                 "see which text you selected and to put "
                                                 "the result back."),
                                              this));
        m_state = stateLine(this, true);
        layout->addWidget(m_state);
        // Both buttons share one container, so refresh() can remove the whole row with a single
        // call once access is granted.
        m_buttons = new QWidget(this);
        auto *row = new QHBoxLayout(m_buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        //: Asks, then switches the desktop's accessibility service on (the Mac's "Open Privacy &
        //: Security…")
        m_open = new QPushButton(tr("Turn On Accessibility…"), m_buttons);
        m_later = new QPushButton(tr("Later"), m_buttons);
        row->addWidget(m_open);
        row->addWidget(m_later);
        row->addStretch(1);
        layout->addWidget(m_buttons);
        //: "your desktop's settings" stands where the Mac says "System Settings"
        layout->addWidget(
            TourLook::paragraph(tr("You can change this any time in your desktop's settings."), this, true));
        connect(m_open, &QPushButton::clicked, this, [this] { m_controller.askForAccessibility(); });
        connect(m_later, &QPushButton::clicked, this, [this] { m_controller.setAccessibilityLater(true); });
        // A grant can arrive from outside the tour, so it is passed on as the controller's own
        // changed(). With the screen as context, the connection ends when the screen is destroyed.
        connect(&controller.app().accessibility, &AccessibilityGrant::hasAccessibilityChanged, this,
                [&controller] { emit controller.changed(); });
    }

    void refresh() override
    {
        // The order of the tests is the priority. A real grant beats everything, and having put it
        // off beats having asked: with both flags set, the line says it can be allowed later, not
        // that Tovrik is waiting.
        const bool granted = m_controller.app().accessibility.hasAccessibility();
        if (granted)
            m_state->set(tr("Allowed"), QStringLiteral("checkmark.circle.fill"), StatusTints::green());
        else if (m_controller.accessibilityLater())
            //: "the panel icon" (the tray) stands where the Mac says "the menu bar icon"
            m_state->set(tr("Not allowed yet. You can allow it later from the panel icon."),
                         QStringLiteral("exclamationmark.triangle.fill"), StatusTints::orange());
        else if (m_controller.askedAccessibility())
            m_state->set(tr("Waiting for you to allow Tovrik…"), QStringLiteral("clock"),
                         StatusTints::secondary(this));
        else
            m_state->set(tr("Not allowed yet"), QStringLiteral("exclamationmark.triangle.fill"),
                         StatusTints::orange());
        // Hiding the container hides both buttons whatever their own flags say, so the two lines
        // below need not look at the grant.
        m_buttons->setVisible(!granted);
        // Later is offered only once access has been asked for. After it is chosen it stays in
        // place but disabled, while the other button remains usable for asking again.
        m_later->setVisible(m_controller.askedAccessibility());
        m_later->setEnabled(!m_controller.accessibilityLater());
    }

private:
    // Held by reference and not owned, so the controller must outlive the screen. The widgets
    // below are Qt children, deleted with their parents.
    WelcomeWindowController &m_controller;
    StatusLabel *m_state;
    QWidget *m_buttons;
    QPushButton *m_open;
    QPushButton *m_later;
};

// Has two faces: a line naming the account when signed in, or a row of buttons with progress and a
// possible failure when not. One button both starts and cancels a sign-in, so its label, enabled
// state and click handler must agree on canCancelSignIn().
class SignInScreen final : public TourScreen
{
    // Its texts are looked up under its own name, where the string table files them.
    Q_DECLARE_TR_FUNCTIONS(SignInScreen)

public:
    SignInScreen(WelcomeWindowController &controller, QWidget *parent)
        : TourScreen(parent), m_controller(controller)
    {
        QVBoxLayout *layout = column(this, 16);
        layout->addWidget(leadingSymbol(QStringLiteral("person.crop.circle"), controller, this));
        layout->addWidget(heading(tr("Sign in to Tovrik"), this));
        layout->addWidget(
            TourLook::paragraph(tr("Tovrik sends your selected text to a server to correct and "
                                   "translate it, so it needs an account. Signing in happens in "
                                   "your browser."),
                                this));
        m_signedIn = stateLine(this, true);
        layout->addWidget(m_signedIn);
        m_buttons = new QWidget(this);
        auto *row = new QHBoxLayout(m_buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        m_signIn = new QPushButton(tr("Sign In…"), m_buttons);
        m_notNow = new QPushButton(tr("Not Now"), m_buttons);
        m_progress = new QProgressBar(m_buttons);
        // An equal minimum and maximum of 0 turn the bar into a busy indicator, since there is no
        // telling how long the browser will take.
        m_progress->setRange(0, 0);
        m_progress->setFixedWidth(40);
        m_progress->setTextVisible(false);
        m_waiting = TourLook::paragraph(tr("Waiting for the browser…"), m_buttons, true);
        row->addWidget(m_signIn);
        row->addWidget(m_notNow);
        row->addWidget(m_progress);
        row->addWidget(m_waiting);
        row->addStretch(1);
        layout->addWidget(m_buttons);
        m_failure = stateLine(this, false);
        layout->addWidget(m_failure);
        layout->addWidget(
            TourLook::paragraph(tr("A new account starts on the waitlist until access opens."), this, true));

        // Asks the account at the moment of the click instead of trusting the label. It uses the
        // same test as the label in refresh(), so a state that changed in between leads to the
        // action that fits now.
        connect(m_signIn, &QPushButton::clicked, this, [this] {
            AccountController &account = m_controller.app().account;
            if (account.canCancelSignIn())
                account.cancelSignIn();
            else
                account.signIn();
        });
        connect(m_notNow, &QPushButton::clicked, this, [this] { m_controller.setSignInLater(true); });
        AccountController &account = controller.app().account;
        // The list is deduced from its elements, so the three signals must have the same
        // signature; one with different parameters needs a connect of its own. Each can alter what
        // refresh() shows.
        for (auto signal : {&AccountController::stateChanged, &AccountController::isSigningInChanged,
                            &AccountController::failureChanged})
            connect(&account, signal, this, [&controller] { emit controller.changed(); });
    }

    void refresh() override
    {
        const AccountController &account = m_controller.app().account;
        const Account::State &state = account.state();
        // The signed-in line and the button row are exact opposites, so one of them is always
        // chosen for display.
        m_signedIn->setVisible(state.isSignedIn());
        m_buttons->setVisible(!state.isSignedIn());
        if (state.isSignedIn()) {
            // The email may be absent even when signed in, so it is tested before it is
            // dereferenced and a text without an address takes its place.
            m_signedIn->set(state.email() ? tr("Signed in as %1").arg(*state.email())
                                          : tr("Signed in as an unknown email"),
                            QStringLiteral("checkmark.circle.fill"), StatusTints::green());
            // The early return skips the failure handling below, so the line is hidden here.
            // Otherwise a failure from an earlier attempt would stay under the signed-in line.
            m_failure->setVisible(false);
            return;
        }
        //: Ends a sign-in that waits for the browser (the Mac's sign-in sheet has a Cancel button)
        m_signIn->setText(account.canCancelSignIn() ? tr("Cancel Sign-In") : tr("Sign In…"));
        // Idle gives an enabled Sign In. A sign-in that can be cancelled gives an enabled Cancel
        // Sign-In. One that can no longer be cancelled shows Sign In again, but disabled, so a
        // second attempt cannot start on top of the first.
        m_signIn->setEnabled(account.canCancelSignIn() || !account.isSigningIn());
        m_notNow->setEnabled(!m_controller.signInLater());
        // Follows isSigningIn() and not canCancelSignIn(), so the progress stays visible through a
        // part of the sign-in that cannot be cancelled.
        m_progress->setVisible(account.isSigningIn());
        m_waiting->setVisible(account.isSigningIn());
        // The failure is optional: without one the line is hidden and keeps its old text, which is
        // replaced before it is shown again.
        m_failure->setVisible(account.failure().has_value());
        if (account.failure())
            m_failure->set(*account.failure(), QStringLiteral("exclamationmark.triangle.fill"),
                           StatusTints::orange());
    }

private:
    WelcomeWindowController &m_controller;
    StatusLabel *m_signedIn;
    QWidget *m_buttons;
    QPushButton *m_signIn;
    QPushButton *m_notNow;
    QProgressBar *m_progress;
    QLabel *m_waiting;
    StatusLabel *m_failure;
};

// One row of the finish screen's form: a symbol, a semibold title and a muted detail.
class FinishRow final : public QWidget
{
public:
    // Builds an empty row; set() supplies the contents and can be called again on each refresh.
    explicit FinishRow(QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(10);
        // The symbol has no name yet. Its colour function reads the row's own palette when called,
        // so it can follow a theme change.
        m_symbol = new TourSymbolView(
            QString(), [this] { return palette().color(QPalette::WindowText); }, 20, this);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = new QLabel(this);
        m_title->setFont(TourLook::semiboldFont(this));
        m_title->setWordWrap(true);
        m_detail = TourLook::paragraph(QString(), this, true);
        texts->addWidget(m_title);
        texts->addWidget(m_detail);
        row->addWidget(m_symbol, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        // The row is presented as one piece of static text, whose spoken form set() puts together.
        AccessibleRole::set(this, QAccessible::StaticText);
    }
    void set(const QString &symbol, const QString &title, const QString &detail)
    {
        m_symbol->setName(symbol);
        m_title->setText(title);
        m_detail->setText(detail);
        // A hidden label takes no room in the layout, so a row without a detail shrinks to its
        // title instead of keeping a blank line.
        m_detail->setVisible(!detail.isEmpty());
        // Joins both texts for screen readers: "You're signed in" and its detail are read as two
        // sentences with ". " between them. An empty detail leaves the title alone, with no
        // trailing stop.
        setAccessibleName(detail.isEmpty() ? title : title + QStringLiteral(". ") + detail);
    }

private:
    TourSymbolView *m_symbol;
    QLabel *m_title;
    QLabel *m_detail;
};

// Sums up the account, the accessibility grant and the login switch in one framed form, then names
// the panel icon. The switch works in both directions: a click goes to the controller, and
// refresh() writes the controller's value back with signals blocked.
class FinishScreen final : public TourScreen
{
    // Its texts are looked up under its own name, where the string table files them.
    Q_DECLARE_TR_FUNCTIONS(FinishScreen)

public:
    FinishScreen(WelcomeWindowController &controller, QWidget *parent)
        : TourScreen(parent), m_controller(controller)
    {
        QVBoxLayout *layout = column(this, 14);
        layout->addWidget(heading(tr("That's the tour"), this));
        //: "this computer" stands where the Mac says "this Mac"
        layout->addWidget(
            TourLook::paragraph(tr("Here is where Tovrik stands on this computer."), this, true));

        auto *form = new QFrame(this);
        form->setFrameShape(QFrame::StyledPanel);
        // A plain child widget does not paint its own background; with this flag the form is
        // filled in the Base colour, the one used behind text fields and lists.
        form->setAutoFillBackground(true);
        form->setBackgroundRole(QPalette::Base);
        auto *rows = column(form, 0);
        m_account = new FinishRow(form);
        m_access = new FinishRow(form);
        rows->addWidget(m_account);
        rows->addWidget(m_access);
        auto *login = new QWidget(form);
        auto *loginColumn = new QVBoxLayout(login);
        // The same margins as in FinishRow, so the switch lines up with the rows above it. Change
        // them together.
        loginColumn->setContentsMargins(12, 8, 12, 8);
        loginColumn->setSpacing(2);
        m_switch = new QCheckBox(tr("Launch at login"), login);
        m_switch->setAccessibleName(tr("Launch at login"));
        auto *note = TourLook::paragraph(tr("Opens Tovrik when you log in. You can change this in Settings."),
                                         login, true);
        note->setFont(TourLook::calloutFont(this));
        m_loginFailure = stateLine(login, false, true);
        loginColumn->addWidget(m_switch);
        loginColumn->addWidget(note);
        loginColumn->addWidget(m_loginFailure);
        rows->addWidget(login);
        layout->addWidget(form);

        m_panelNote = new QLabel(this);
        m_panelNote->setWordWrap(true);
        // Set explicitly because panelNote() returns HTML with an inline image, which must not be
        // shown as plain text.
        m_panelNote->setTextFormat(Qt::RichText);
        m_panelNote->setAccessibleName(
            //: Read by screen readers in place of the sentence with the icon; "the panel" stands
            //: where the Mac says "the menu bar, top right": a panel may sit on any edge of the screen
            tr("Tovrik lives in the panel as the Tovrik icon. Choose Welcome "
               "in Settings, General, to see this tour again."));
        m_panelNote->setText(panelNote());
        AccessibleRole::set(m_panelNote, QAccessible::StaticText);
        layout->addWidget(m_panelNote);

        // toggled also fires when code changes the box, not just on a click, which is why
        // refresh() blocks signals around setChecked().
        connect(m_switch, &QCheckBox::toggled, this, [this](bool on) { m_controller.setLoginSwitch(on); });
        LoginItem &item = controller.app().loginItem;
        connect(&item, &LoginItem::failureChanged, this, [&controller] { emit controller.changed(); });
        connect(&controller.app().accessibility, &AccessibilityGrant::hasAccessibilityChanged, this,
                [&controller] { emit controller.changed(); });
        AccountController &account = controller.app().account;
        connect(&account, &AccountController::stateChanged, this,
                [&controller] { emit controller.changed(); });
    }

    void refresh() override
    {
        // Read once and handed to both functions, so the title and the detail describe the same
        // status.
        const FinishStatus status = m_controller.finishStatus();
        m_account->set(QStringLiteral("person.crop.circle"), WelcomeScreens::finishTitle(status),
                       WelcomeScreens::finishDetail(status));
        const bool allowed = m_controller.app().accessibility.hasAccessibility();
        m_access->set(allowed ? QStringLiteral("checkmark.shield") : QStringLiteral("lock.shield"),
                      allowed ? tr("Accessibility is allowed") : tr("Accessibility is not allowed yet"),
                      allowed
                          ? QString()
                          //: "the panel icon" (the tray) stands where the Mac says "the menu bar icon"
                          : tr("Tovrik works once it is. Choose Allow Accessibility Access… from the panel "
                               "icon."));
        // The glyph's colour is baked into its pixels, so the note is built again here to pick up
        // the current text colour.
        m_panelNote->setText(panelNote());
        // Without it, setChecked() would emit toggled and send the value just read back to
        // setLoginSwitch() as if the user had clicked. It lasts to the end of the function and
        // covers the switch alone.
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(m_controller.loginSwitch());
        const auto &failure = m_controller.app().loginItem.failure();
        m_loginFailure->setVisible(failure.has_value());
        if (failure)
            m_loginFailure->set(*failure, QStringLiteral("exclamationmark.triangle.fill"),
                                StatusTints::orange());
    }

private:
    // The sentence with the panel's glyph inline, drawn as the tray shows it in the text colour of
    // the moment.
    QString panelNote() const
    {
        // The picture travels inside the text as a data URL, so the label needs no file or
        // resource. Both halves of the sentence are escaped, since a translation may hold
        // characters that HTML would read as markup. The arg() call applies to the image tag
        // alone, not to the translated parts.
        const QImage glyph = MenuBarGlyph::image(0, false, palette().color(QPalette::WindowText), 2.0);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The format is named because a buffer has no file name from which it could be told.
        glyph.save(&buffer, "PNG");
        //: Followed by the panel icon's picture; "the panel" (where the tray is) stands where
        //: the Mac says "the menu bar, top right": a panel may sit on any edge of the screen
        return tr("Tovrik lives in the panel as ").toHtmlEscaped() +
               QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"16\" height=\"16\" "
                              "style=\"vertical-align: middle\">")
                   .arg(QString::fromLatin1(png.toBase64())) +
               tr(". Choose Welcome in Settings, General, to see this tour again.").toHtmlEscaped();
    }

    WelcomeWindowController &m_controller;
    FinishRow *m_account;
    FinishRow *m_access;
    QCheckBox *m_switch;
    StatusLabel *m_loginFailure;
    QLabel *m_panelNote;
};

} // namespace

namespace WelcomeScreens {

// Pairs with finishDetail() for the account row, so a new status needs a case in both. These texts
// are looked up under QObject, not under a screen's name as in the classes above.
QString finishTitle(FinishStatus status)
{
    switch (status) {
    case FinishStatus::signedOut:
        return QObject::tr("You're not signed in yet");
    case FinishStatus::waitlist:
        return QObject::tr("You're on the waitlist");
    case FinishStatus::tester:
    case FinishStatus::developerToken:
        return QObject::tr("You're ready to go");
    case FinishStatus::signedIn:
        return QObject::tr("You're signed in");
    // Also catches any status without a case of its own, which would then be reported as a missing
    // server.
    default: // FinishStatus::unconfigured
        return QObject::tr("No server is configured in this build");
    }
}

// Each case returns a text, so the account row keeps its second line, unlike the accessibility
// row, which drops its own once access is allowed.
QString finishDetail(FinishStatus status)
{
    switch (status) {
    case FinishStatus::signedOut:
        //: "the panel icon" (the tray) stands where the Mac says "the menu bar icon"
        return QObject::tr("Tovrik needs an account to correct and translate. Choose Sign In… from the panel "
                           "icon when you're ready.");
    case FinishStatus::waitlist:
        return QObject::tr(
            "Your account exists, but access isn't open yet, so Tovrik can't work on real text for "
            "now. We'll email you when access opens.");
    case FinishStatus::tester:
    case FinishStatus::developerToken:
        return QObject::tr("Select text in any app and use the gestures you just tried.");
    case FinishStatus::signedIn:
        return QObject::tr("Tovrik checks your access at your first gesture.");
    default: // FinishStatus::unconfigured
        return QObject::tr("Gestures say so until a build sets a server.");
    }
}

// The screen classes are private to this source, so callers work through TourScreen. The new
// screen belongs to the parent and has not been refreshed yet.
TourScreen *accessibility(WelcomeWindowController &controller, QWidget *parent)
{
    return new AccessibilityScreen(controller, parent);
}

TourScreen *signIn(WelcomeWindowController &controller, QWidget *parent)
{
    return new SignInScreen(controller, parent);
}

TourScreen *finish(WelcomeWindowController &controller, QWidget *parent)
{
    return new FinishScreen(controller, parent);
}

} // namespace WelcomeScreens
