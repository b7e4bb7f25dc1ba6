#pragma once

#include "Tovrik/settings/AppChooser.h"
#include "Tovrik/settings/Form.h"
#include "Tovrik/settings/TurnOffInRules.h"

#include <QPointer>

class Preferences;

class QMenu;
class QPushButton;
class RunningApplications;

// "Turn off in": the applications in which the program does nothing, each with its icon, its name
// and a remove button, and an "Add App" menu of the applications running now with "Choose…",
// which picks installed applications in a chooser of their own.
class TurnOffInSection : public FormSection
{
    Q_OBJECT
public:
    // `running` may be null: the menu then offers only "Choose…".
    TurnOffInSection(Preferences &preferences, RunningApplications *running, QWidget *parent = nullptr);

    void refreshRunning();
    void add(const QString &identifier);
    void remove(const QString &identifier);
    void chooseApps();
    // The applications picked in the chooser (desktop-file ids), added in order; the program's
    // own id is never added.
    void addChosenApps(const QStringList &identifiers);

    const QList<RunningApp> &running() const { return m_running; }
    QMenu *addMenu() const { return m_menu; }
    AppChooser *chooser() const { return m_chooser; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void rebuildMenu();

    Preferences &m_preferences;
    QPointer<RunningApplications> m_source;
    QList<RunningApp> m_running;
    QMenu *m_menu;
    QPushButton *m_add = nullptr;
    QPointer<AppChooser> m_chooser;
};
