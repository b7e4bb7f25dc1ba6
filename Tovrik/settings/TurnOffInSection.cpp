/*
 * Shows the applications in which the program stays inactive and lets the user change that list.
 * Preferences hold the list itself: adding and removing write there, and the change signal
 * rebuilds both the rows and the menu, so neither is edited directly. The running applications are
 * a snapshot in m_running, taken when the section is shown and again at each change while it is
 * visible. The menu is that snapshot minus the applications already listed, followed by an entry
 * that opens the chooser.
 */
#include "Tovrik/settings/TurnOffInSection.h"

#include "Tovrik/desktop/RunningApplications.h"
#include "Tovrik/settings/AppChooser.h"
#include "Tovrik/settings/SettingsSymbols.h"
#include "Tovrik/widgets/AccessibleRole.h"
#include "Tovrik/widgets/MutedPrimary.h"
#include "TovrikCore/prefs/Preferences.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr int rowIconSize = 20;
constexpr int menuIconSize = 16;

// Renders at the widget's device pixel ratio, so a size of 20 at ratio 2 asks for 40 device pixels
// and stays sharp. A null icon gets the placeholder symbol in the muted colour.
QPixmap appPixmap(const QIcon &icon, int size, const QWidget *widget)
{
    if (!icon.isNull())
        return icon.pixmap(QSize(size, size), widget->devicePixelRatioF());
    return SettingsSymbols::pixmap(QStringLiteral("app.dashed"), mutedPrimary(), size,
                                   widget->devicePixelRatioF());
}

} // namespace

TurnOffInSection::TurnOffInSection(Preferences &preferences, RunningApplications *running, QWidget *parent)
    : FormSection(tr("Turn off in"), parent), m_preferences(preferences), m_source(running)
{
    setFooterText(tr("Tovrik does nothing in these apps."));
    // Has to exist before rebuildMenu() runs at the end of the constructor, which clears and fills
    // it.
    m_menu = new QMenu(this);
    connect(&preferences, &Preferences::turnOffInChanged, this, [this] {
        rebuild();
        rebuildMenu();
    });
    if (running)
        connect(running, &RunningApplications::changed, this, [this] {
            // While hidden, the section skips the work of looking up names and icons; showEvent()
            // catches up.
            if (isVisible())
                refreshRunning();
        });
    rebuild();
    rebuildMenu();
}

void TurnOffInSection::showEvent(QShowEvent *event)
{
    FormSection::showEvent(event);
    refreshRunning();
}

void TurnOffInSection::refreshRunning()
{
    // m_source is a QPointer, so it is null both when no source was given and when the source has
    // since been destroyed. The snapshot is then empty and the menu keeps its chooser entry.
    m_running = m_source ? TurnOffInRules::runningApps(m_source->windows(), TurnOffInRules::ownIdentifier(),
                                                       TurnOffInRules::appInfo)
                         : QList<RunningApp>();
    rebuildMenu();
}

void TurnOffInSection::add(const QString &identifier)
{
    const QStringList list = m_preferences.turnOffIn();
    // An application already in the list causes no write to the preferences.
    if (list.contains(identifier))
        return;
    m_preferences.setTurnOffIn(TurnOffInRules::added(list, identifier));
}

void TurnOffInSection::remove(const QString &identifier)
{
    m_preferences.setTurnOffIn(TurnOffInRules::removed(m_preferences.turnOffIn(), identifier));
}

void TurnOffInSection::chooseApps()
{
    // The chooser deletes itself on close, which clears this QPointer. A non-null pointer
    // therefore means one still exists, and it is brought forward instead of opening a second.
    if (m_chooser) {
        m_chooser->raise();
        m_chooser->activateWindow();
        return;
    }
    auto *chooser = new AppChooser(TurnOffInRules::ownIdentifier(), window());
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // Modeless: the settings stay usable, and the chooser's answer only touches the preferences,
    // whatever became of this section meanwhile.
    chooser->setWindowModality(Qt::NonModal);
    QPointer<TurnOffInSection> self(this);
    connect(chooser, &AppChooser::chosen, this, [self](const QStringList &identifiers) {
        if (self)
            self->addChosenApps(identifiers);
    });
    m_chooser = chooser;
    chooser->show();
    chooser->raise();
    chooser->activateWindow();
}

void TurnOffInSection::addChosenApps(const QStringList &identifiers)
{
    // Each identifier goes through add() separately, so one listed already, or picked twice, is
    // skipped. Every new one is its own write to the preferences.
    for (const QString &identifier : identifiers) {
        if (identifier != TurnOffInRules::ownIdentifier())
            add(identifier);
    }
}

void TurnOffInSection::rebuild()
{
    // Rows are made afresh from the stored list instead of being patched, so the old ones, the add
    // button's row included, have to go first.
    clearRows();
    const QStringList list = m_preferences.turnOffIn();
    if (list.isEmpty()) {
        auto *none = mutedLabel(tr("No apps. Tovrik works everywhere."));
        none->setFont(font());
        addRow(none);
    }
    QStringList listed;
    for (const QString &identifier : list) {
        if (listed.contains(identifier))
            continue; // a list stored with a copy shows it once; removing removes both
        listed << identifier;
        const AppInfo info = TurnOffInRules::appInfo(identifier);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *app = new QWidget;
        auto *group = new QHBoxLayout(app);
        group->setContentsMargins(0, 0, 0, 0);
        group->setSpacing(8);
        auto *icon = new QLabel(app);
        icon->setPixmap(appPixmap(info.icon, rowIconSize, this));
        icon->setFixedSize(rowIconSize, rowIconSize);
        // An icon may deliver a pixmap smaller than asked for; scaling stretches it to the label's
        // fixed 20 by 20, so the names line up.
        icon->setScaledContents(true);
        group->addWidget(icon);
        group->addWidget(new QLabel(info.name, app));
        // Icon and name share one widget with one accessible name, so that assistive technology
        // can present them as a single text.
        app->setAccessibleName(info.name);
        AccessibleRole::set(app, QAccessible::StaticText);
        row->addWidget(app);
        row->addStretch();
        auto *removeButton = new QToolButton;
        removeButton->setAutoRaise(true);
        removeButton->setIcon(
            SettingsSymbols::icon(QStringLiteral("minus.circle"), palette().color(QPalette::WindowText)));
        // The button shows just a symbol, the same in each row, so its tooltip and accessible name
        // have to say which application it removes.
        const QString title = tr("Remove %1").arg(info.name);
        AccessibleRole::setPointerToolTip(removeButton, title);
        removeButton->setAccessibleName(title);
        // Captured by value: `identifier` refers into a local list that is gone by the time of a
        // click.
        connect(removeButton, &QToolButton::clicked, this, [this, identifier] { remove(identifier); });
        row->addWidget(removeButton);
        addRow(row);
    }
    auto *last = new QHBoxLayout;
    last->addStretch();
    m_add = new QPushButton(tr("Add App"));
    // A popup, not a blocking menu: the window keeps running while it is open.
    connect(m_add, &QPushButton::clicked, this, [this] {
        QPushButton *button = m_add;
        // The point (0, height) is the button's lower left corner, so the menu opens directly
        // beneath it.
        m_menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    last->addWidget(m_add);
    addRow(last);
}

void TurnOffInSection::rebuildMenu()
{
    // Clearing also deletes the actions the menu owns, and their connections go with them, so
    // repeated rebuilds don't add an application twice.
    m_menu->clear();
    const QStringList list = m_preferences.turnOffIn();
    for (const RunningApp &app : std::as_const(m_running)) {
        if (list.contains(app.bundleID))
            continue;
        // A name with "&" in it is no mnemonic.
        QAction *item = m_menu->addAction(QIcon(appPixmap(app.icon, menuIconSize, this)),
                                          QString(app.name).replace('&', QLatin1String("&&")));
        // The program shows no icons in its other menus; here the icon is how an app is found.
        item->setIconVisibleInMenu(true);
        const QString identifier = app.bundleID;
        connect(item, &QAction::triggered, this, [this, identifier] { add(identifier); });
    }
    m_menu->addSeparator();
    connect(m_menu->addAction(tr("Choose…")), &QAction::triggered, this, &TurnOffInSection::chooseApps);
}
