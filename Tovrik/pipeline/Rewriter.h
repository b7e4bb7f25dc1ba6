#pragma once

#include "Tovrik/hud/HUDController.h"
#include "Tovrik/pipeline/SerialLane.h"
#include "TovrikCore/gesture/TriggerGestureDetector.h"
#include "TovrikCore/metrics/ClientMetricEvent.h"
#include "TovrikCore/model/Rewrite.h"
#include "TovrikCore/model/TextModel.h"
#include "TovrikCore/runtime/CancelToken.h"
#include "TovrikCore/text/TranslationReverts.h"
#include "Tovrik/desktop/TextAccess.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class Clipboard;
class FrontApplication;
class Preferences;
class Scheduler;
class Screens;

// One gesture that took text: its chip, its follower, its work, its stop flag and its one
// metrics event.
class Job : public QObject
{
    Q_OBJECT
public:
    Job(std::unique_ptr<JobText> text, QString selection, std::shared_ptr<HUDController> hud,
        ClientMetricEvent::RewriteKind kind, double started);
    ~Job() override;

    JobText &text() { return *m_text; }
    const QString &selection() const { return m_selection; }
    HUDController &hud() { return *m_hud; }
    ClientMetricEvent::RewriteKind kind() const { return m_kind; }
    double started() const { return m_started; }
    bool isStopped() const { return m_isStopped; }
    bool isReported() const { return m_isReported; }

    void finish(const HUDState &state);
    void close();
    void follow();
    void startFollowing();
    void stopFollowing();

private:
    friend class Rewriter;
    std::unique_ptr<JobText> m_text;
    QString m_selection;
    std::shared_ptr<HUDController> m_hud;
    ClientMetricEvent::RewriteKind m_kind;
    double m_started;
    bool m_isReported = false;
    std::unique_ptr<QTimer> m_follower;
    CancelToken m_work;
    bool m_isStopped = false;
    std::function<void()> m_onCommit;
    bool m_closed = false;
};

// Turns Shift gestures into text jobs: the dispatch, the jobs with their serial lane, and the
// write-back of results.
class Rewriter : public QObject
{
    Q_OBJECT
public:
    // What a hold menu needs: entries, side, anchor; answers the picked entry.
    using MenuPicker =
        std::function<QCoro::Task<std::optional<Rewrite>>(QList<Rewrite>, TriggerSide, Rect)>;
    using MetricsSink = std::function<void(const ClientMetricEvent &)>;
    using HUDFactory = std::function<std::shared_ptr<HUDController>()>;

    struct Parts
    {
        TextModel *model = nullptr; // none in a build without a server
        Preferences *preferences = nullptr;
        TextAccess *access = nullptr;
        Clipboard *clipboard = nullptr;
        FrontApplication *front = nullptr;
        Screens *screens = nullptr;
        Scheduler *scheduler = nullptr;
        std::function<double()> lastKeyDown; // seconds of uptime
        MetricsSink metrics;                 // none without a server
        HUDFactory makeHUD;
        MenuPicker pickFromMenu;
    };

    explicit Rewriter(Parts parts, QObject *parent = nullptr);
    ~Rewriter() override;

    bool isTurnedOff() const;
    QCoro::Task<> warmUp(TextModel *model);
    void handle(const TriggerGestureDetector::Gesture &gesture);

    int inFlight() const { return m_inFlight; }
    bool isArmed() const { return m_armed.has_value(); }
    // The update policy's busy test: a gesture task in flight or a hold armed.
    bool isBusy() const { return m_inFlight > 0 || m_armed.has_value(); }
    TextModel *model() const { return m_parts.model; }
    TranslationReverts &reverts() { return m_reverts; }
    SerialLane &lane() { return m_lane; }

    // The job path, public for tests that drive it directly.
    QCoro::Task<> run(Rewrite rewrite, FocusedText tap);
    void stop(Job &job);

    // The chip's text for a failure of the model's request.
    static QString chipText(const TextModelError &error);

    // Timings of the job path.
    static constexpr double copyTimeout = 0.4;   // the synthetic copy's wait for the clipboard
    static constexpr double followInterval = 0.1; // the chip follows its text ten times a second
    static constexpr double deliveryDeadline = 8.0;
    static constexpr double quietKeys = 0.4;      // no key down for this long: the user has paused

private:
    struct Armed
    {
        TriggerSide side;
        FocusedText tap;
        std::shared_ptr<HUDController> hud;
    };

    void arm(TriggerSide side);
    void pick(TriggerSide side);
    void disarm();
    Rect anchor(const FocusedText &tap) const;
    std::optional<Rewrite> doubleTapRewrite(TriggerSide side) const;
    QList<Rewrite> menuEntries(TriggerSide side) const;
    QCoro::Task<> doubleTapTask(Rewrite rewrite, FocusedText tap);
    QCoro::Task<> holdTask(QList<Rewrite> choices, TriggerSide side, FocusedText tap, Rect anchor);

    QCoro::Task<std::shared_ptr<Job>> makeJob(const Rewrite &rewrite, const FocusedText &tap, double started);
    QCoro::Task<> runJob(std::shared_ptr<Job> job, Rewrite rewrite);
    void report(Job &job, ClientMetricEvent::RewriteOutcome outcome);
    void commitTranslation(const QString &translation, const QString &original);

    QCoro::Task<> putBack(QString result, std::shared_ptr<Job> job);
    QCoro::Task<PutBackResult> deliver(QString result, std::shared_ptr<Job> job);
    QCoro::Task<bool> waitForKeysUp(double deadline, CancelToken token);
    void leaveOnPasteboard(const QString &result, Job &job);

    double now() const;
    double uptime() const;

    Parts m_parts;
    SerialLane m_lane;
    TranslationReverts m_reverts;
    std::optional<Armed> m_armed;
    int m_inFlight = 0;
    // Stops pending revert prunes and gesture tasks from touching a rewriter that is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
