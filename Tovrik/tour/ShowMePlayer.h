#pragma once

#include "Tovrik/tour/TourKeys.h"
#include "TovrikCore/gesture/TriggerSide.h"
#include "TovrikCore/runtime/CancelToken.h"
#include "TovrikCore/tour/DemoCoach.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class KeyboardMonitor;
class Scheduler;

// Show Me: plays a practice step's gesture as a short script of Shift-key changes into the tour's
// own listener, in real time, with the listener reading a virtual clock while the script plays, so
// the listener recognises the gesture exactly as if the user had made it. Nothing is posted to the
// desktop. A hold's script leaves an automatic pick for the practice menu it opens. Main thread
// only.
class ShowMePlayer final : public QObject
{
    Q_OBJECT
public:
    // An automatic pick for the next practice menu.
    struct AutoPick
    {
        double after = 0;
        std::optional<QString> id;
    };

    // One step of a script: a Shift key change, `delay` seconds after the previous step.
    struct ScriptStep
    {
        std::int64_t keyCode;
        std::uint64_t flags;
        double delay;
    };

    // Seconds: the pause that keeps one script's virtual clock clear of the last, the automatic
    // pick of a practice menu, and the poll while a simulated hold tick is due.
    static constexpr double scriptGap = 1.0;
    static constexpr double showMePickAfter = 1.2;
    static constexpr double tickPoll = 0.005;

    ShowMePlayer(KeyboardMonitor &listener, Scheduler &scheduler, QObject *parent = nullptr);

    // Each scripted key change, before the listener gets it: the tour draws it and times its coach.
    std::function<void(const TourInput &)> onStep;
    // A script stopped between a Shift key's down and up: the keys (56, 60) it held.
    std::function<void(const QSet<std::int64_t> &)> onRelease;
    // A script ended and the virtual clock is gone.
    std::function<void()> onEnded;

    // Plays the gesture; a hold's script sets an automatic pick unless one is pending.
    void play(TriggerSide side, DemoCoach::Kind kind);
    // Stops the playing script (it lets go of its keys) and drops the automatic pick.
    void stop();
    // The automatic pick, taken by the menu it belongs to.
    std::optional<AutoPick> takeAutoPick() { return std::exchange(m_autoPick, std::nullopt); }

    bool isPlaying() const { return m_isPlaying; }
    const std::optional<double> &scriptTime() const { return m_scriptTime; }
    const std::optional<AutoPick> &autoPick() const { return m_autoPick; }
    // The tour's time: the script's virtual clock while one plays, else the scheduler's.
    double now() const;

    // The scripts Show Me plays.
    static QList<ScriptStep> script(TriggerSide side, DemoCoach::Kind kind);
    // Plays one script into the listener on the virtual clock; returns when it ended or `token`
    // was cancelled.
    QCoro::Task<> playScript(QList<ScriptStep> steps, CancelToken token);

signals:
    void playingChanged();

private:
    void setPlaying(bool playing);
    QCoro::Task<> run(QList<ScriptStep> steps, CancelToken token);
    QCoro::Task<> advanceClock(double &current, double to, const CancelToken &token);
    void feed(std::int64_t keyCode, std::uint64_t flags, double at);

    KeyboardMonitor &m_listener;
    Scheduler &m_scheduler;
    bool m_isPlaying = false;
    std::optional<CancelToken> m_playTask;
    std::optional<AutoPick> m_autoPick;
    std::optional<double> m_scriptTime;
    double m_scriptEnd = 0;
    std::int64_t m_scriptID = 0;
};
