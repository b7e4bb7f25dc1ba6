/*
 * Runs one chip: it places the chip's window, feeds the model that the view draws from, speaks
 * each announced state, and times the hiding. show sets up a hidden chip before its window
 * appears; hide starts a coroutine that lets the chip fade and then takes the window away. While a
 * stop action is set, a second coroutine calls trackPointer, which puts a small clickable window
 * over the pill. Both coroutines are ended through tokens, and they rely on the controller being
 * held by a shared_ptr. Chip windows come from ChipWindows and go back there when the controller
 * is destroyed.
 */
#include "Tovrik/hud/HUDController.h"

#include "Tovrik/desktop/Announcer.h"
#include "Tovrik/desktop/ScreenLayout.h"
#include "TovrikCore/runtime/Scheduler.h"

#include <QHBoxLayout>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHUD, "app.tovrik.Tovrik.hud")

namespace ChipPlacement {

// Above the anchor by preference, below it when the top of the screen is too near. With a visible
// top of 1000 and an anchor from 950 to 970, the area would end at 1008, so it goes below and
// starts at 912.
Result place(const ScreenRect &a, const ScreenRect &v)
{
    double y = a.maxY() + gap;
    bool below = false;
    if (y + areaHeight > v.maxY()) {
        below = true;
        y = a.minY() - gap - areaHeight;
    }
    double x = a.minX();
    // Lower bounds first: on a visible frame narrower than the clamp the upper bound wins.
    x = std::min(v.maxX() - rightClamp, std::max(x, v.minX()));
    // Keeps the area on the screen even when neither side has room; `below` stays as chosen above.
    y = std::min(v.maxY() - areaHeight, std::max(y, v.minY()));
    // The clamps worked on the chip's area; the window starts one margin further left and down.
    return {ScreenPoint{x - margin, y - margin}, below};
}

// With y pointing up, a chip below the text has its pill at the top of the area. For a window from
// 100 to 164 that is 126, and 116 when above. It must match ChipPainter::chipRect, or the pointer
// check misses the drawn pill.
ScreenPoint pillOrigin(const ScreenRect &w, bool below)
{
    return below ? ScreenPoint{w.minX() + margin, w.maxY() - margin - ChipGeometry::pillHeight}
                 : ScreenPoint{w.minX() + margin, w.minY() + margin};
}

} // namespace ChipPlacement

namespace {

constexpr double pointerPoll = 0.04; // the stop button follows the pointer at 25 Hz
constexpr double fadeOut = 0.25;     // the hide fade (0.2 s) plus a little, before the window goes
// The stop button's window lies exactly over the widened pill.
constexpr int hitWidth = int(ChipGeometry::pillWidthWithStop);
constexpr int hitHeight = int(ChipGeometry::pillHeight);

std::unique_ptr<QWidget> makeChipWindow(int width, int height)
{
    // A window that floats above everything and never takes the keyboard focus from the text
    // the user is working in.
    auto window =
        std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                               Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setFocusPolicy(Qt::NoFocus);
    window->setFixedSize(width, height);
    return window;
}

} // namespace

std::unique_ptr<QWidget> ChipWindows::makeWindow()
{
    auto window = makeChipWindow(int(ChipPlacement::windowWidth), int(ChipPlacement::windowHeight));
    // This window lets the mouse through, so the stop button needs the separate one from
    // showStopHitPanel.
    window->setAttribute(Qt::WA_TransparentForMouseEvents);
    window->setWindowTitle(QStringLiteral("Tovrik chip"));
    auto layout = new QHBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    return window;
}

void ChipWindows::prepare()
{
    // One waiting window is enough, so repeated calls do not pile them up.
    if (!m_waiting.empty())
        return;
    auto window = makeWindow();
    window->winId(); // the native window now, not when the chip first shows
    m_waiting.push_back(std::move(window));
}

std::unique_ptr<QWidget> ChipWindows::take()
{
    if (m_waiting.empty())
        return makeWindow();
    // The window given back last is the first to be used again.
    auto window = std::move(m_waiting.back());
    m_waiting.pop_back();
    return window;
}

void ChipWindows::giveBack(std::unique_ptr<QWidget> window)
{
    if (!window)
        return;
    // Hidden before its view is deleted, so it is not seen empty.
    window->hide();
    // The next chip brings its own view and look; nothing of this one's stays on the window.
    for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
    // A mask cut to the last chip's capsule would cut the next chip too.
    window->clearMask();
    // When there is no room left, the window is destroyed as `window` goes out of scope.
    if (int(m_waiting.size()) < m_kept)
        m_waiting.push_back(std::move(window));
}

std::shared_ptr<HUDController> HUDController::make(Environment environment)
{
    // hideTask calls shared_from_this, which needs a shared_ptr owner, so the constructor is
    // private and this is the way in.
    return std::shared_ptr<HUDController>(new HUDController(std::move(environment)));
}

HUDController::HUDController(Environment environment) : m_env(std::move(environment))
{
    const auto windows = m_env.windows.lock();
    // The store is held weakly and may be gone; the chip then makes a window of its own.
    m_panel = windows ? windows->take() : ChipWindows::makeWindow();
    m_view = new HUDView(&m_model, int(ChipPlacement::margin), m_env.look, m_env.compositing, m_panel.get());
    m_panel->layout()->addWidget(m_view);
}

HUDController::~HUDController()
{
    if (m_hide)
        m_hide->cancel();
    // The loop may still be asleep. It holds just a weak reference and uses no member after
    // waking, so it can outlive this object briefly.
    if (m_pointer)
        m_pointer->cancel();
    // The view holds a pointer to m_model, so it must go first. giveBack deletes it here; without
    // a store, m_panel is destroyed before m_model because it is declared after it.
    if (const auto windows = m_env.windows.lock())
        windows->giveBack(std::move(m_panel));
}

bool HUDController::isWindowShown() const
{
    return m_panel && m_panel->isVisible();
}

bool HUDController::isHitWindowShown() const
{
    return m_hitPanel && m_hitPanel->isVisible();
}

void HUDController::show(const HUDState &state, const ScreenRect &anchor)
{
    // A hide left over from an earlier state would otherwise take the new one away.
    if (m_hide) {
        m_hide->cancel();
        m_hide.reset();
    }
    // Worked out before the model changes, since the calls below overwrite both values it reads.
    const bool flips = state.isRunning() && (!m_model.isVisible() || !m_model.isLined());
    // A hidden chip gets its place, content and lining before the window shows. A visible chip
    // stays where it is: `anchor` is not used, and the lining is not read again.
    if (!m_model.isVisible()) {
        place(anchor);
        m_model.setState(state);
        m_model.setLining(m_env.lining());
        m_model.setLined(state.isRunning());
        m_panel->show();
    }
    m_model.setState(state);
    m_model.setVisible(true);
    m_model.setLined(state.isRunning());
    if (flips)
        m_model.flip();
    announce(state);
    // States with a delay hide themselves; the others stay until hide is called.
    if (const auto delay = state.hideDelay())
        hide(*delay);
}

// Changes the content in place: no announcement, no new position and no hide timer, unlike show.
void HUDController::setState(const HUDState &state)
{
    m_model.setState(state);
    m_model.setLined(false);
    // A message counts as on screen even if the anchor had been marked as off it.
    if (state.message())
        m_model.setOnScreen(true);
}

void HUDController::place(const ScreenRect &anchor)
{
    if (!m_env.screens)
        return;
    const std::optional<ScreenRect> visible = m_env.screens->visibleFrameFor(anchor);
    if (!visible)
        return; // no screen at all: the chip has nowhere to go
    const ChipPlacement::Result placed = ChipPlacement::place(anchor, *visible);
    setWindowOrigin(placed.origin);
    m_model.setBelow(placed.below);
}

void HUDController::setWindowOrigin(const ScreenPoint &origin)
{
    // A window that served an earlier chip still stands where that chip was: the first placement
    // always moves it.
    if (m_placed && origin.x == m_frame.origin.x && origin.y == m_frame.origin.y)
        return;
    m_placed = true;
    m_frame.origin.x = origin.x;
    m_frame.origin.y = origin.y;
    // m_frame has y pointing up, so it is converted before the widget moves.
    m_panel->move(m_env.screens->toDesktop(m_frame).topLeft());
}

void HUDController::setOnScreen(bool onScreen)
{
    m_model.setOnScreen(onScreen);
}

void HUDController::hide(double after)
{
    if (m_hide)
        m_hide->cancel();
    // A fresh token for this hide: cancelling the previous one above does not touch it.
    m_hide = CancelToken();
    hideTask(after, *m_hide);
}

QCoro::Task<> HUDController::hideTask(double after, CancelToken token)
{
    // The pending hide keeps its chip alive until it has faded out.
    auto self = shared_from_this();
    // False means that the wait was cancelled, by a newer show or hide; the chip is then left
    // alone.
    if (!co_await m_env.scheduler->sleep(after, token))
        co_return;
    m_model.setVisible(false);
    // The window stays up while the chip fades: after hide(2) the fade starts at 2 s and the
    // window goes at 2.25 s. A show in between cancels this wait too.
    if (!co_await m_env.scheduler->sleep(fadeOut, token))
        co_return;
    m_panel->hide();
    orderOutHitPanel();
}

void HUDController::setStopAction(HUDModel::StopAction action)
{
    m_model.setStop(std::move(action));
    // A new action replaces the running loop, so two never track the pointer at once.
    if (m_pointer)
        m_pointer->cancel();
    m_pointer = CancelToken();
    pointerLoop(weak_from_this(), *m_pointer);
}

QCoro::Task<> HUDController::pointerLoop(std::weak_ptr<HUDController> weak, CancelToken token)
{
    // Copied while the controller surely exists; after a sleep `this` may be gone.
    Scheduler *scheduler = m_env.scheduler;
    while (!token.isCancelled()) {
        auto self = weak.lock();
        if (!self)
            co_return;
        self->trackPointer();
        // Released before the sleep. Holding it would keep the controller alive for as long as the
        // loop runs, and its destructor could not end the loop.
        self.reset();
        if (!co_await scheduler->sleep(pointerPoll, token))
            co_return;
    }
}

void HUDController::clearStop()
{
    // The loop stops first, so no later check brings the stop window back after it is put away
    // below.
    if (m_pointer) {
        m_pointer->cancel();
        m_pointer.reset();
    }
    m_model.setStop({});
    orderOutHitPanel();
    m_model.setPressed(false);
    m_model.setHovered(false);
    m_model.setOnStop(false);
}

void HUDController::stopped()
{
    clearStop();
    //: Screen reader, once a correction or translation is stopped
    const QString text = tr("Stopped");
    qCInfo(lcHUD).noquote() << "chip:" << text;
    m_view->speak(text);
    if (m_env.announcer)
        m_env.announcer->announce(text);
    // No waiting time, but the fade still runs.
    hide(0);
}

void HUDController::announce(const HUDState &state)
{
    // The spoken text names the state (and a failure's text), never the user's text: the log and
    // the desktop tests follow the chip by it.
    qCInfo(lcHUD).noquote() << "chip:" << state.spokenText() << "symbol" << state.symbolName();
    m_view->speak(state.spokenText());
    if (m_env.announcer)
        m_env.announcer->announce(state.spokenText());
}

void HUDController::trackPointer()
{
    if (!m_env.screens)
        return;
    const ScreenPoint p = m_env.screens->pointer();
    const ScreenPoint origin = ChipPlacement::pillOrigin(m_frame, m_model.isBelow());
    using namespace ChipGeometry;
    // The pill is 48 wide until the model is hovered and 70 from the next check on. With the
    // slack, the pointer has to come within 52 of the left edge to open the pill and can then go
    // out to 74, so reaching for the stop mark does not close it.
    const ScreenRect pill{origin.x, origin.y, m_model.isHovered() ? pillWidthWithStop : pillWidth,
                          pillHeight};
    const ScreenRect slack = pill.grownBy(hoverSlack);
    const bool hovering =
        m_model.isVisible() && m_model.isOnScreen() && m_model.state().isJobState() && slack.contains(p);
    const ScreenRect mark{pill.maxX() - stopMarkWidth, pill.minY(), stopMarkWidth, pillHeight};
    // Needs the hover of an earlier check: before that the pill is still narrow, and `mark` would
    // lie over the figure.
    const bool onStop = hovering && m_model.isHovered() && mark.contains(p);
    if (hovering) {
        showStopHitPanel();
    } else {
        orderOutHitPanel();
        // A press does not survive the pointer leaving the pill.
        m_model.setPressed(false);
    }
    // Set last, because the pill's width and `onStop` above depend on the previous value.
    m_model.setHovered(hovering);
    m_model.setOnStop(onStop);
}

void HUDController::showStopHitPanel()
{
    const ScreenPoint origin = ChipPlacement::pillOrigin(m_frame, m_model.isBelow());
    const ScreenRect frame{origin.x, origin.y, double(hitWidth), double(hitHeight)};
    // Made at the first hover and then kept, hidden or shown, for the controller's life.
    if (!m_hitPanel) {
        m_hitPanel = makeChipWindow(hitWidth, hitHeight);
        m_hitPanel->setWindowTitle(QStringLiteral("Tovrik stop"));
        auto layout = new QHBoxLayout(m_hitPanel.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new StopHitArea(&m_model, m_hitPanel.get()));
    }
    const QPoint topLeft = m_env.screens->toDesktop(frame).topLeft();
    // This runs with each check while the pointer is over the pill, so the window is moved or
    // shown just when something changed.
    if (m_hitPanel->pos() != topLeft)
        m_hitPanel->move(topLeft);
    if (!m_hitPanel->isVisible())
        m_hitPanel->show();
}

void HUDController::orderOutHitPanel()
{
    if (m_hitPanel && m_hitPanel->isVisible())
        m_hitPanel->hide();
}
