#pragma once

#include "Tovrik/desktop/TextAccess.h"
#include "Tovrik/hud/HUDController.h"
#include "TovrikCore/metrics/ClientMetricEvent.h"
#include "TovrikCore/runtime/CancelToken.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

// One gesture that took text: its chip and follower, its work, its stop flag, the callback that
// commits a translation, and its one metrics event.
class Job : public QObject
{
    Q_OBJECT
public:
    Job(std::shared_ptr<JobText> text, QString selection, std::shared_ptr<HUDController> hud,
        ClientMetricEvent::RewriteKind kind, double started, CancelToken work = {});
    ~Job() override;

    JobText &text() { return *m_text; }
    const QString &selection() const { return m_selection; }
    HUDController &hud() { return *m_hud; }
    ClientMetricEvent::RewriteKind kind() const { return m_kind; }
    double started() const { return m_started; }

    bool isStopped() const { return m_isStopped; }
    bool isReported() const { return m_isReported; }
    // Cancelled when the job is stopped, and when it closes (whatever still watches it ends).
    const CancelToken &work() const { return m_work; }

    // Marks the job reported; false when it already was (the first report wins).
    bool markReported() { return !std::exchange(m_isReported, true); }
    // Marks the job stopped and cancels its work; false when it already was.
    bool markStopped();

    void setOnCommit(std::function<void()> commit) { m_onCommit = std::move(commit); }
    // Marks that the write begins (the job can no longer be stopped) and runs the commit callback
    // once, if set.
    void commit();
    bool isCommitted() const { return m_isCommitted; }

    // Shows the final state and schedules the chip's hiding; nothing once stopped.
    void finish(const HUDState &state);
    // Ends the follower and the job's hold on its field.
    void close();
    // One tick of the follower: keeps the chip beside the text, transparent while it is out of view.
    void follow();
    void startFollowing(double interval);
    void stopFollowing();

private:
    std::shared_ptr<JobText> m_text;
    QString m_selection;
    std::shared_ptr<HUDController> m_hud;
    ClientMetricEvent::RewriteKind m_kind;
    double m_started;
    bool m_isReported = false;
    std::unique_ptr<QTimer> m_follower;
    CancelToken m_work;
    bool m_isStopped = false;
    std::function<void()> m_onCommit;
    bool m_isCommitted = false;
    bool m_closed = false;
};
