#pragma once

#include "Tovrik/tour/ShowMePlayer.h"
#include "TovrikCore/gesture/TriggerGestureDetector.h"
#include "TovrikCore/runtime/CancelToken.h"
#include "TovrikCore/tour/WelcomeDemo.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

class HUDController;
class Scheduler;
class WelcomeWindowController;

// What a gesture recognised in the tour window does: the ready chip while a practice hold is
// armed, a simulated run with its chip, or a practice menu (the program's real hold menu) whose
// pick changes the practice text; then the step's result is announced. Runs and menus carry the
// tour state's token, so one that outlives its screen changes nothing. Main thread only.
class PracticeRuns final : public QObject
{
    Q_OBJECT
public:
    // Seconds of a run's simulated work, and of its done chip.
    static constexpr double workDuration = 0.9;
    static constexpr double doneChipDuration = 0.65;

    PracticeRuns(WelcomeWindowController &tour, Scheduler &scheduler, QObject *parent = nullptr);

    // The listener's target: a gesture recognised in the tour window or played by Show Me.
    void handleGesture(const TriggerGestureDetector::Gesture &gesture);
    // Stops a running simulated run (its chip goes at once, no result) and hides the ready chip.
    void cancel();
    void hideReadyChip();

    bool isWorking() const { return m_isWorking; }
    // The ready chip while a practice hold is armed.
    HUDController *readyChip() const { return m_readyChip.get(); }

signals:
    void workingChanged();

private:
    void setWorking(bool working);
    void startRun(TriggerSide side, WelcomeDemo::RunToken token);
    void openMenu(TriggerSide side, WelcomeDemo::RunToken token);
    void announceResult();
    QCoro::Task<> runWork(std::shared_ptr<HUDController> chip, WelcomeDemo::RunToken token,
                          CancelToken cancel);
    QCoro::Task<> runMenu(QList<Rewrite> entries, TriggerSide side, WelcomeDemo::RunToken token,
                          std::optional<ShowMePlayer::AutoPick> autoPick);

    WelcomeWindowController &m_tour;
    Scheduler &m_scheduler;
    bool m_isWorking = false;
    std::shared_ptr<HUDController> m_readyChip;
    std::optional<CancelToken> m_workTask;
};
