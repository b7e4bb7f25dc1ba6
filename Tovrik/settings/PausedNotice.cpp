/*
 * Builds a section of two rows, one saying the program is paused with a button to resume, the
 * other giving the reason the settings could not be written. A single closure decides what is
 * visible: it runs once at the end of construction and again on either of two signals, reading the
 * current state each time.
 */
#include "Tovrik/settings/PausedNotice.h"

#include "Tovrik/settings/SettingsSymbols.h"
#include "Tovrik/widgets/StatusLabel.h"
#include "Tovrik/widgets/StatusTints.h"
#include "TovrikCore/prefs/Preferences.h"

#include <QPushButton>

PausedNotice::PausedNotice(Preferences &preferences, QWidget *parent) : FormSection(QString(), parent)
{
    const QString title = tr("Tovrik is paused");
    const QString detail = tr("Double taps and holds do nothing until you resume.");
    auto *label =
        new StatusLabel(QStringLiteral("pause.circle.fill"), palette().color(QPalette::WindowText), title);
    label->setTitleBold(true);
    label->setSubtitle(detail);
    // One element that reads both lines.
    label->setAccessibleName(title);
    label->setAccessibleDescription(detail);
    auto *resume = new QPushButton(tr("Resume Tovrik"));
    // The click only changes the preference; hiding the row is left to the closure below, which
    // also covers a resume made elsewhere.
    connect(resume, &QPushButton::clicked, this, [&preferences] { preferences.setIsPaused(false); });
    QWidget *pausedRow = addLabelledRow(label, resume);

    auto *unsaved =
        new StatusLabel(QStringLiteral("exclamationmark.triangle.fill"), StatusTints::orange(), QString());
    addRow(unsaved);

    UserDefaults &defaults = preferences.defaults();
    const auto update = [this, pausedRow, unsaved, &preferences, &defaults] {
        const QString failure = defaults.writeFailure();
        //: Shown at the top of the settings while the settings file cannot be written; %1 is the
        //: system's reason, such as "No space left on device".
        unsaved->setTitle(tr("Changes cannot be saved: %1").arg(failure));
        unsaved->setVisible(!failure.isEmpty());
        pausedRow->setVisible(preferences.isPaused());
        // The section stays while either reason holds: running normally with a failed write, the
        // paused row is hidden but the section and the failure line show.
        setVisible(preferences.isPaused() || !failure.isEmpty());
    };
    // The signals report only later changes, so the first state has to be applied here.
    update();
    connect(&preferences, &Preferences::isPausedChanged, this, update);
    connect(&defaults, &UserDefaults::writeFailureChanged, this, update);
}
