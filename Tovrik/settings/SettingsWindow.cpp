#include "Tovrik/settings/SettingsWindow.h"

#include "Tovrik/account/AccountController.h"
#include "Tovrik/desktop/RunningApplications.h"
#include "Tovrik/settings/AccountSettings.h"
#include "Tovrik/settings/GeneralSettings.h"
#include "Tovrik/settings/RewriteSettings.h"
#include "Tovrik/settings/SettingsSymbols.h"
#include "Tovrik/settings/TranslateSettings.h"
#include "Tovrik/shell/AppServices.h"
#include "Tovrik/shell/LoginItem.h"
#include "Tovrik/widgets/AccessibleRole.h"
#include "TovrikCore/account/Account.h"
#include "TovrikCore/app/AppVersion.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Asks the server for the account's state, then copies it into the controller. Belongs to the
// window that asked: once it is closed (and deleted), the answer is left to the account alone.
QCoro::Task<void> refreshAccount(QPointer<AccountController> controller, QPointer<QWidget> window)
{
    if (!controller || !controller->account())
        co_return;
    QPointer<Account> account = controller->account();
    co_await account->refreshSession();
    if (controller && window)
        controller->refresh();
}

// The tab's content; it takes a Tab stop of its own (the keys scroll it), so it is named after the tab.
QScrollArea *scrolling(QWidget *form, const QString &name)
{
    auto *area = new QScrollArea;
    area->setAccessibleName(name);
    area->setWidget(form);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

} // namespace

SettingsWindow::SettingsWindow(AppServices &services, std::unique_ptr<RunningApplications> running,
                               QWidget *parent)
    : QWidget(parent), m_services(services)
{
    setWindowTitle(tr("Tovrik Settings"));
    // Made anew at each opening: a closed window goes with everything it started.
    setAttribute(Qt::WA_DeleteOnClose, true);
    // A window, named by its title, as the desktop's screen readers expect of a top-level window.
    AccessibleRole::set(this, QAccessible::Window, false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(true);
    column->addWidget(m_tabs);
    const QColor symbols = palette().color(QPalette::WindowText);

    GeneralSettings::Inputs general{
        services.preferences,          services.loginItem,   services.accessibility, running.get(),
        AppVersion::current().display, services.showWelcome, services.requestTrust};
    m_tabs->addTab(scrolling(new GeneralSettings(general), tr("General")),
                   SettingsSymbols::icon(QStringLiteral("gearshape"), symbols), tr("General"));
    m_tabs->addTab(scrolling(new TranslateSettings(services.preferences), tr("Translate")),
                   SettingsSymbols::icon(QStringLiteral("globe"), symbols), tr("Translate"));
    m_tabs->addTab(scrolling(new RewriteSettings(services.preferences), tr("Rewrite")),
                   SettingsSymbols::icon(QStringLiteral("pencil.line"), symbols), tr("Rewrite"));
    m_tabs->addTab(scrolling(new AccountSettings(services.account, services.preferences), tr("Account")),
                   SettingsSymbols::icon(QStringLiteral("person.crop.circle"), symbols), tr("Account"));
    // Whether the user is at the keys right now, whichever widget hears them.
    qApp->installEventFilter(this);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        fitToTab();
        releaseTabFocus();
    });
    // Every tab's title is shown whole: a narrow window grows instead of cutting them.
    m_tabs->tabBar()->setElideMode(Qt::ElideNone);
    m_tabs->tabBar()->setUsesScrollButtons(false);
    setMinimumHeight(200);
    // Adopted last, so it is deleted after the tabs that read it.
    if (running)
        running.release()->setParent(this);

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshLoginItem();
    });
}

void SettingsWindow::present()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void SettingsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    refreshAccount(&m_services.account, this);
    refreshLoginItem();
    fitToTab();
    // The desktop gives a window its first focus when it activates it, later than this: the
    // release waits for that.
    m_releaseOnActivation = true;
    releaseTabFocus();
}

void SettingsWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_releaseOnActivation) {
        m_releaseOnActivation = false;
        releaseTabFocus();
    }
}

void SettingsWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    closePopups();
}

void SettingsWindow::closePopups()
{
    // A list or a menu of the window is a window of its own that holds the keyboard and the mouse:
    // left open behind a hidden window, it would keep them from every other program. Popups open
    // over one another, the innermost first.
    const auto ours = [this](const QWidget *popup) {
        for (const QWidget *widget = popup->parentWidget(); widget; widget = widget->parentWidget()) {
            if (widget == this)
                return true;
        }
        return false;
    };
    while (QWidget *popup = QApplication::activePopupWidget()) {
        if (!ours(popup) || !popup->close())
            break;
    }
}

void SettingsWindow::refreshLoginItem()
{
    // Stored only when it differs, so an unchanged status notifies no one.
    m_services.loginItem.setStatus(m_services.loginItem.readStatus());
}

int SettingsWindow::neededWidth() const
{
    // The described width, or more when a larger font needs it: the whole tab bar, and every
    // tab's form at its smallest beside the scroll bar.
    int needed = std::max(width, m_tabs->tabBar()->sizeHint().width());
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (auto *area = qobject_cast<QScrollArea *>(m_tabs->widget(i)))
            needed = std::max(needed, area->widget()->minimumSizeHint().width() +
                                          area->verticalScrollBar()->sizeHint().width());
    }
    return needed;
}

void SettingsWindow::fitToTab()
{
    auto *area = qobject_cast<QScrollArea *>(m_tabs->currentWidget());
    if (!area)
        return;
    setMinimumWidth(neededWidth());
    // A width the user chose is kept; the first showing takes the needed one.
    const int across = m_sized ? std::max(QWidget::width(), minimumWidth()) : minimumWidth();
    m_sized = true;
    const int formWidth = across - area->verticalScrollBar()->sizeHint().width();
    // What the window adds above the tab's content (the tab bar, the margin), as laid out now.
    const int chrome = area->height() > 0
                           ? QWidget::height() - area->height()
                           : m_tabs->tabBar()->sizeHint().height() + layout()->contentsMargins().top();
    // The Translate form has a fixed height under the tab bar; the others keep their natural height.
    int height = m_tabs->currentIndex() == 1                     ? translateHeight
                 : area->widget()->heightForWidth(formWidth) > 0 ? area->widget()->heightForWidth(formWidth)
                                                                 : area->widget()->sizeHint().height();
    height += chrome;
    if (const QScreen *screen = this->screen())
        height = std::min(height, screen->availableGeometry().height() - 60);
    // The window follows the tab shown and stays resizable; what does not fit scrolls.
    resize(across, height);
}

bool SettingsWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A tab chosen with the keys keeps the focus where the keys put it. A switch of tabs happens
    // inside the key event that asked for it, so a key going down or up marks the present turn of
    // the event loop as the keyboard's.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && !m_keyboardSwitch) {
        m_keyboardSwitch = true;
        QTimer::singleShot(0, this, [this] { m_keyboardSwitch = false; });
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsWindow::releaseTabFocus()
{
    if (m_keyboardSwitch)
        return;
    // Later, once the tab's content is in the window: the tab bar gives the focus up unless it
    // sits inside the content; a control of the content keeps it.
    QPointer<SettingsWindow> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        QWidget *focused = QApplication::focusWidget();
        QWidget *page = self->m_tabs->currentWidget();
        // The window itself, or a control of the tab's content, keeps it.
        if (!focused || focused == self || focused->window() != self || focused == page ||
            page->isAncestorOf(focused))
            return;
        // Handed to the window itself rather than dropped: the desktop's next activation would give a
        // window without a focus to its first Tab stop, the tab bar, again.
        self->setFocus(Qt::OtherFocusReason);
    });
}
