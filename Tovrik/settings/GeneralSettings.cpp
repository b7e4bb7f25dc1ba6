/*
 * Assembles the General tab and keeps it in step with the objects behind it. Each part reads its
 * current state once while it is built and again when its source announces a change, so the
 * widgets hold no copy that could drift from the source. The launch section listens to the login
 * item, the lining picker to the preferences and the permission row to the accessibility grant.
 * The objects passed by reference have to outlive the tab.
 */
#include "Tovrik/settings/GeneralSettings.h"

#include "Tovrik/settings/Bind.h"
#include "Tovrik/settings/LiningPicker.h"
#include "Tovrik/settings/PausedNotice.h"
#include "Tovrik/settings/SettingsSymbols.h"
#include "Tovrik/settings/TurnOffInSection.h"
#include "Tovrik/shell/AccessibilityGrant.h"
#include "Tovrik/shell/LoginItem.h"
#include "Tovrik/widgets/AccessibleRole.h"
#include "Tovrik/widgets/StatusLabel.h"
#include "Tovrik/widgets/StatusTints.h"
#include "TovrikCore/prefs/Preferences.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// The switch, the approval row and the footer all follow the login item. The switch goes through
// Bind, while showStatus looks after the other two, and it may run only once m_approval is set.
LaunchAtLoginSection::LaunchAtLoginSection(LoginItem &loginItem, QWidget *parent)
    : FormSection(QString(), parent), m_loginItem(loginItem)
{
    auto *launch = new QCheckBox(tr("Launch at login"));
    launch->setAccessibleName(tr("Launch at login"));
    // The switch shows what the login item reads back after each change, so a change that failed
    // springs back and one that waits for approval stays on.
    Bind::toggle(
        launch, &loginItem, &LoginItem::statusChanged, [&loginItem] { return loginItem.isOn(); },
        [&loginItem](bool on) { loginItem.setEnabled(on); });
    addRow(launch);

    auto *waiting = new StatusLabel(QStringLiteral("exclamationmark.triangle.fill"), StatusTints::orange(),
                                    //: Launch at login switched off by the desktop; "your desktop's
                                    //: settings" stands where the Mac says "System Settings"
                                    tr("Waiting for your approval in your desktop's settings"));
    //: Opens the desktop's list of startup applications (the Mac's "Login Items")
    auto *open = new QPushButton(tr("Open Startup Applications…"));
    connect(open, &QPushButton::clicked, this, [this] { m_loginItem.openLoginItems(); });
    // The returned row holds both the warning and the button, so showStatus hides the two with one
    // call.
    m_approval = addLabelledRow(waiting, open);

    connect(&loginItem, &LoginItem::statusChanged, this, &LaunchAtLoginSection::showStatus);
    connect(&loginItem, &LoginItem::failureChanged, this, &LaunchAtLoginSection::showStatus);
    // No signal has been sent for the state the login item already has, so it is shown once by
    // hand.
    showStatus();
}

// Runs for a change of either status or failure and sets both parts anew each time, so the order
// in which the two signals arrive does not matter. A failure that is gone also takes its footer
// away.
void LaunchAtLoginSection::showStatus()
{
    m_approval->setVisible(m_loginItem.status() == LoginItem::Status::requiresApproval);
    if (m_loginItem.failure()) {
        // The login item's own words, not translated again.
        setFooterWidget(new StatusLabel(QStringLiteral("exclamationmark.triangle.fill"),
                                        palette().color(QPalette::WindowText), *m_loginItem.failure()));
    } else {
        setFooterWidget(nullptr);
    }
}

// The row is fixed to the grant it was built with; a change of the grant needs a new row. The
// button exists only while access is not granted.
AccessibilityRow::AccessibilityRow(bool isGranted, std::function<void()> requestTrust, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(tr("Accessibility"), this);
    // The status label below carries the name "Accessibility" itself, so this text would otherwise
    // be read twice.
    AccessibleRole::hide(label);
    row->addWidget(label, 1);
    const QString value = isGranted ? tr("Allowed") : tr("Not allowed");
    auto *status = new StatusLabel(isGranted ? QStringLiteral("checkmark.circle.fill")
                                             : QStringLiteral("exclamationmark.triangle.fill"),
                                   isGranted ? StatusTints::green() : StatusTints::orange(), value, this);
    status->setAccessibleName(tr("Accessibility"));
    status->setAccessibleDescription(value);
    row->addWidget(status);
    if (!isGranted) {
        //: Asks, then switches the desktop's accessibility service on (the Mac's "Open Privacy &
        //: Security…")
        auto *ask = new QPushButton(tr("Turn On Accessibility…"), this);
        // The handler keeps its own copy of the function, and an empty one makes the button do
        // nothing.
        connect(ask, &QPushButton::clicked, this, [requestTrust] {
            if (requestTrust)
                requestTrust();
        });
        row->addWidget(ask);
    }
}

GeneralSettings::GeneralSettings(Inputs inputs, QWidget *parent) : Form(parent), m_inputs(std::move(inputs))
{
    // The parameter has been moved from by now, so everything below reads m_inputs.
    Preferences &preferences = m_inputs.preferences;
    addSection(new PausedNotice(preferences));
    addSection(new LaunchAtLoginSection(m_inputs.loginItem));

    auto *appearance = new FormSection(tr("Appearance"));
    auto *picker = new LiningPicker;
    // Set before the connection to setLining, so showing the stored lining is not written back as
    // a choice.
    picker->setSelection(preferences.lining());
    connect(picker, &LiningPicker::chosen, &preferences, &Preferences::setLining);
    connect(&preferences, &Preferences::liningChanged, picker,
            [picker, &preferences] { picker->setSelection(preferences.lining()); });
    auto *liningLabel = new QLabel(tr("Lining"));
    // The picker carries the name "Lining" itself.
    AccessibleRole::hide(liningLabel);
    appearance->addLabelledRow(liningLabel, picker);
    addSection(appearance);

    m_turnOffIn = new TurnOffInSection(preferences, m_inputs.running);
    addSection(m_turnOffIn);

    m_permissions = new FormSection(tr("Permissions"));
    m_permissions->setFooterText(
        tr("Tovrik needs Accessibility to see the Shift key and to copy and paste the selected text."));
    addSection(m_permissions);
    // Needs m_permissions, and fills the first row because the grant only signals later changes.
    showAccessibility();
    connect(&m_inputs.accessibility, &AccessibilityGrant::hasAccessibilityChanged, this,
            &GeneralSettings::showAccessibility);

    auto *tour = new FormSection;
    auto *welcome = new QPushButton(tr("Welcome"));
    connect(welcome, &QPushButton::clicked, this, [this] {
        if (m_inputs.showWelcome)
            m_inputs.showWelcome();
    });
    tour->addLabelledRow(tr("Tour"), welcome);
    tour->setFooterText(tr("Shows the tour of the four gestures again."));
    addSection(tour);

    auto *about = new FormSection;
    auto *version = new QLabel(m_inputs.version);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    about->addLabelledRow(tr("Version"), version);
    addSection(about);
    addStretch();
}

// Can run while the click on the old row's button is still being handled, if requestTrust changes
// the grant before it returns. This works because clearRows only schedules the old row for
// deletion. The section's footer is not touched.
void GeneralSettings::showAccessibility()
{
    // Made again from the grant, as the row has no state of its own.
    m_permissions->clearRows();
    m_permissions->addRow(
        new AccessibilityRow(m_inputs.accessibility.hasAccessibility(), m_inputs.requestTrust));
}
