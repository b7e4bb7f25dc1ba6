#include "Tovrik/shell/TrayMenu.h"

#include "Tovrik/account/AccountController.h"
#include "Tovrik/shell/AccessibilityGrant.h"
#include "Tovrik/shell/AppServices.h"
#include "Tovrik/shell/SystemImages.h"
#include "Tovrik/shell/Updates.h"
#include "TovrikCore/app/AppVersion.h"
#include "TovrikCore/prefs/Preferences.h"

#include <QKeyEvent>
#include <QMenu>

namespace {

using Item = TrayMenu::Item;
using Kind = TrayMenu::Item::Kind;

Item text(const QString &title)
{
    Item item;
    item.kind = Kind::text;
    item.title = title;
    item.enabled = false;
    return item;
}

Item button(const QString &title, const QString &systemImage, std::function<void()> action,
            bool enabled = true, const QKeySequence &shortcut = {})
{
    Item item;
    item.kind = Kind::button;
    item.title = title;
    item.systemImage = systemImage;
    item.enabled = enabled;
    item.action = std::move(action);
    item.shortcut = shortcut;
    return item;
}

Item separator()
{
    Item item;
    item.kind = Kind::separator;
    item.enabled = false;
    return item;
}

} // namespace

TrayMenu::TrayMenu(AppServices &services, std::function<void()> quit, QObject *parent)
    : QObject(parent), m_services(services), m_quit(std::move(quit)), m_menu(std::make_unique<QMenu>()),
      m_imageColor(m_menu->palette().color(QPalette::Text))
{
    // Every value the menu shows; any change builds it anew.
    connect(&services.accessibility, &AccessibilityGrant::hasAccessibilityChanged, this, &TrayMenu::rebuild);
    connect(&services.preferences, &Preferences::isPausedChanged, this, &TrayMenu::rebuild);
    connect(&services.updates, &Updates::updaterCanCheckChanged, this, &TrayMenu::rebuild);
    connect(&services.updates, &Updates::isUpdateReadyChanged, this, &TrayMenu::rebuild);
    connect(&services.account, &AccountController::stateChanged, this, &TrayMenu::rebuild);
    connect(&services.account, &AccountController::failureChanged, this, &TrayMenu::rebuild);
    connect(&services.account, &AccountController::isSigningInChanged, this, &TrayMenu::rebuild);
    m_menu->installEventFilter(this);
    rebuild();
}

TrayMenu::~TrayMenu()
{
    m_menu->removeEventFilter(this);
}

QList<Item> TrayMenu::items() const
{
    AppServices &app = m_services;
    Preferences &preferences = app.preferences;
    Updates &updates = app.updates;
    QList<Item> items;
    items << text(AppVersion::current().fullName());
    //: The menu bar menu's line under its title: what a double tap of each Shift key does
    items << text(tr("Right ⇧ corrects, Left ⇧ translates"));
    items << accountLines();
    if (!app.accessibility.hasAccessibility())
        items << button(tr("Allow Accessibility Access…"), QStringLiteral("lock.shield"), app.requestTrust);
    if (preferences.isPaused())
        items << button(tr("Resume Tovrik"), QStringLiteral("play.circle"),
                        [&preferences] { preferences.setIsPaused(false); });
    else
        items << button(tr("Pause Tovrik"), QStringLiteral("pause.circle"),
                        [&preferences] { preferences.setIsPaused(true); });
    items << separator();
    if (updates.isAvailable())
        items << button(
            tr("Check for Updates…"), {}, [&updates] { updates.checkForUpdates(); },
            updates.updaterCanCheck() || updates.isUpdateReady());
    items << button(tr("Settings…"), {}, app.showSettings, true, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    items << button(tr("Quit Tovrik"), {}, m_quit, true, QKeySequence(Qt::CTRL | Qt::Key_Q));
    return items;
}

QList<Item> TrayMenu::accountLines() const
{
    AccountController &account = m_services.account;
    switch (account.mode()) {
    case AccountController::Mode::unconfigured:
        return {text(tr("No model configured"))};
    case AccountController::Mode::developerToken:
        //: The menu bar menu's account line of a build that signs its requests with a developer token
        return {text(tr("Developer token, no account"))};
    case AccountController::Mode::account:
        break;
    }
    const Account::State &state = account.state();
    if (!state.isSignedIn()) {
        QList<Item> lines{text(tr("Not signed in"))};
        if (account.failure())
            lines << text(*account.failure());
        if (account.canCancelSignIn())
            //: Ends a sign-in that waits for the browser (the Mac's sign-in sheet has a Cancel button)
            lines << button(tr("Cancel Sign-In"), QStringLiteral("person.crop.circle"),
                            [&account] { account.cancelSignIn(); });
        else
            lines << button(
                tr("Sign In…"), QStringLiteral("person.crop.circle"), [&account] { account.signIn(); },
                !account.isSigningIn());
        return lines;
    }
    if (state.access() == Access::waitlist)
        return {text(tr("On the waitlist"))};
    if (!state.email())
        //: The menu bar menu's account line, signed in while the server could not tell the email
        return {text(tr("Signed in as an unknown email"))};
    //: The menu bar menu's account line, the argument the account's email
    return {text(tr("Signed in as %1").arg(*state.email()))};
}

void TrayMenu::setImageColor(const QColor &color)
{
    if (color == m_imageColor)
        return;
    m_imageColor = color;
    rebuild();
}

void TrayMenu::setDrawnByPanel(bool drawnByPanel)
{
    if (drawnByPanel == m_drawnByPanel)
        return;
    m_drawnByPanel = drawnByPanel;
    rebuild();
}

bool TrayMenu::eventFilter(QObject *watched, QEvent *event)
{
    // An open menu holds the keys, and Qt answers no shortcut of an item in a menu that belongs
    // to no window: the menu answers its own.
    if (watched == m_menu.get() && event->type() == QEvent::KeyPress) {
        const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
        for (QAction *action : m_menu->actions()) {
            if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
                m_menu->close();
                action->trigger();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void TrayMenu::rebuild()
{
    m_menu->clear();
    for (const Item &item : items()) {
        if (item.kind == Kind::separator) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(item.title);
        action->setEnabled(item.enabled);
        if (!item.systemImage.isEmpty()) {
            action->setIcon(SystemImages::icon(item.systemImage, m_imageColor));
            action->setIconVisibleInMenu(true);
        }
        if (!item.shortcut.isEmpty() && !m_drawnByPanel)
            action->setShortcut(item.shortcut);
        if (item.action)
            // Queued: the menu is cleared and rebuilt by what the action changes, so the action
            // must not run while the menu is still delivering the choice.
            connect(
                action, &QAction::triggered, this, [run = item.action] { run(); }, Qt::QueuedConnection);
    }
    emit rebuilt();
}
