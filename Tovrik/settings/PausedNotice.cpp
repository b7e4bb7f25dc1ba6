#include "Tovrik/settings/PausedNotice.h"

#include "Tovrik/settings/StatusLabel.h"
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
    connect(resume, &QPushButton::clicked, this, [&preferences] { preferences.setIsPaused(false); });
    addLabelledRow(label, resume);
    setVisible(preferences.isPaused());
    connect(&preferences, &Preferences::isPausedChanged, this,
            [this, &preferences] { setVisible(preferences.isPaused()); });
}
