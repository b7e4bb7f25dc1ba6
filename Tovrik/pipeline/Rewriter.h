#pragma once

#include "Tovrik/desktop/FrontApplication.h"
#include "Tovrik/desktop/Pasteboard.h"
#include "Tovrik/desktop/ScreenLayout.h"
#include "Tovrik/desktop/TextAccess.h"
#include "Tovrik/hud/HUDController.h"
#include "Tovrik/pipeline/Job.h"
#include "Tovrik/pipeline/SerialLane.h"
#include "Tovrik/textaccess/Clipboard.h"
#include "Tovrik/textaccess/RewriteLog.h"
#include "TovrikCore/gesture/TriggerGestureDetector.h"
#include "TovrikCore/metrics/ClientMetricEvent.h"
#include "TovrikCore/model/TextModel.h"
#include "TovrikCore/prefs/Preferences.h"
#include "TovrikCore/runtime/FireAndForget.h"
#include "TovrikCore/runtime/Liveness.h"
#include "TovrikCore/runtime/Scheduler.h"
#include "TovrikCore/runtime/StageTrace.h"
#include "TovrikCore/text/TranslationReverts.h"

#include <QMimeData>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

// The texts and rules of the job path that do not depend on how text is reached.
namespace RewriterRules {

// The chip's text for a failure of the model's request.
QString chipText(const TextModelFailure &failure);
QString noModelText();
QString emptyReplyText();
QString selectionChangedText();
QString notPastedText();

ClientMetricEvent::RewriteKind metricsKind(const Rewrite &rewrite);
Preferences::Action doubleTapAction(TriggerSide side);
Preferences::Action holdAction(TriggerSide side);

// Timings of the job path.
inline constexpr double copyTimeout = 0.4;      // the synthetic copy's wait for the clipboard
inline constexpr double followInterval = 0.1;   // the chip follows its text ten times a second
inline constexpr double deliveryDeadline = 8.0; // past this the result goes to the clipboard
inline constexpr double quietKeys = 0.4;        // no key down for this long: the user has paused
inline constexpr double targetCheck =
    0.25; // how often a running job asks whether its application is still there
// The most the chip waits for a job's request to leave (a connection still being opened).
inline constexpr double requestLeaving = 0.005;

} // namespace RewriterRules

// Turns Shift gestures into text jobs: the warm-up on a Shift press, the dispatch, the jobs with
// their serial lane, and the write-back of results. Written against a text-access type, so the job
// logic runs the same over the real accessibility layer and over a test's own.
//
// Its tasks (gestures, jobs, the target watch, prunes) run on the main thread and suspend; each is
// started by `fireAndForget` under the rule written there, and may resume after the rewriter has
// gone (the program ends mid-job): `m_liveness` tells it so.
template<TextAccess Access> class Rewriter
{
public:
    using Tap = typename Access::Tap;
    using MenuPicker =
        std::function<QCoro::Task<std::optional<Rewrite>>(QList<Rewrite>, TriggerSide, ScreenRect)>;
    using MetricsSink = std::function<void(const ClientMetricEvent &)>;
    using HUDFactory = std::function<std::shared_ptr<HUDController>()>;

    struct Parts
    {
        TextModel *model = nullptr; // none in a build without a server
        Preferences *preferences = nullptr;
        Access *access = nullptr;
        Clipboard *clipboard = nullptr;
        Pasteboard *pasteboard = nullptr;
        const FrontApplication *front = nullptr;
        const ScreenLayout *screens = nullptr;
        Scheduler *scheduler = nullptr;
        std::function<double()> lastKeyDown; // seconds of uptime
        MetricsSink metrics;                 // none without a server
        HUDFactory makeHUD;
        MenuPicker pickFromMenu;
        // Returns once the requests in flight have been handed to the network, or after the
        // given seconds; none where requests leave by themselves.
        std::function<QCoro::Task<>(double)> requestSent;
    };

    explicit Rewriter(Parts parts) : m_parts(std::move(parts)) {}
    ~Rewriter();
    Rewriter(const Rewriter &) = delete;
    Rewriter &operator=(const Rewriter &) = delete;

    bool isTurnedOff() const;
    // A Shift key went down: with a model, and gestures not turned off, the model is warmed while
    // the user finishes the gesture. Starts the warm-up and returns at once.
    void triggerDown();
    QCoro::Task<> warmUp(TextModel *model);
    void handle(const TriggerGestureDetector::Gesture &gesture);

    int inFlight() const { return m_inFlight; }
    bool isArmed() const { return m_armed.has_value(); }
    // The update policy's busy test: a gesture task in flight or a hold armed.
    bool isBusy() const { return m_inFlight > 0 || m_armed.has_value(); }
    TextModel *model() const { return m_parts.model; }
    TranslationReverts &reverts() { return m_reverts; }

    // The job path: returns when the job has ended.
    QCoro::Task<> run(Rewrite rewrite, Tap tap);
    void stop(Job &job);

private:
    struct Armed
    {
        TriggerSide side;
        Tap tap;
        std::shared_ptr<HUDController> hud;
    };

    void arm(TriggerSide side);
    void pick(TriggerSide side);
    void disarm();
    ScreenRect anchor(const Tap &tap) const;
    QCoro::Task<> gestureTask(Rewrite rewrite, Tap tap);
    QCoro::Task<> holdTask(QList<Rewrite> choices, TriggerSide side, Tap tap, ScreenRect at);

    // What making a job decided about its work: the original a translation reverts to, or the
    // model's request, already on its way.
    struct Work
    {
        std::optional<QString> original;
        std::optional<QCoro::Task<TextModelResult>> request;
        double requested = 0;
    };
    struct Made
    {
        std::shared_ptr<Job> job;
        Work work;
    };

    QCoro::Task<Made> makeJob(Rewrite rewrite, Tap tap, double started);
    Work startWork(const Rewrite &rewrite, const QString &copied, const CancelToken &token);
    QCoro::Task<> runJob(std::shared_ptr<Job> job, Rewrite rewrite, Work work);
    QCoro::Task<> watchTarget(std::weak_ptr<Job> weak, CancelToken ended);
    void abandon(Job &job);
    void report(Job &job, ClientMetricEvent::RewriteOutcome outcome);
    void commitTranslation(const QString &translation, const QString &original);
    QCoro::Task<> pruneReverts(CancelToken ended);

    QCoro::Task<> putBack(QString result, std::shared_ptr<Job> job);
    QCoro::Task<PutBackResult> deliver(QString result, std::shared_ptr<Job> job);
    // Inside the lane: the write, or none when the user typed again and the wait goes on.
    QCoro::Task<std::optional<PutBackResult>> write(QString result, std::shared_ptr<Job> job);
    QCoro::Task<bool> waitForKeysUp(double deadline, CancelToken token);
    // Whether waitForKeysUp would answer true at once, without waiting.
    bool keysQuietNow(double deadline, const CancelToken &token) const;
    // Inside the lane.
    QCoro::Task<bool> leaveOnPasteboard(QString result, std::shared_ptr<Job> job);

    double now() const { return m_parts.scheduler->clock().continuous(); }
    double uptime() const { return m_parts.scheduler->clock().uptime(); }

    Parts m_parts;
    SerialLane m_lane;
    TranslationReverts m_reverts;
    std::optional<Armed> m_armed;
    int m_inFlight = 0;
    // Tells the tasks and the callbacks handed to jobs and chips that the rewriter has gone.
    Liveness m_liveness;
    // The jobs in flight, stopped and closed when the rewriter goes, and the pending prunes.
    std::vector<std::weak_ptr<Job>> m_jobs;
    CancelToken m_prunes;
};

#include "Tovrik/pipeline/RewriterImpl.h"
