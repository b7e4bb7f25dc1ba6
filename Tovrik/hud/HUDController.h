#pragma once

#include "Tovrik/hud/ChipGeometry.h"
#include "Tovrik/hud/HUDModel.h"
#include "Tovrik/hud/HUDView.h"
#include "TovrikCore/geometry/ScreenGeometry.h"
#include "TovrikCore/runtime/CancelToken.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class Announcer;
class Compositing;
class Scheduler;
class ScreenLayout;

// Where the chip goes next to its anchor, in the desktop's y-up coordinates.
namespace ChipPlacement {

using ChipGeometry::areaHeight;
using ChipGeometry::gap;
using ChipGeometry::margin;
using ChipGeometry::rightClamp;
using ChipGeometry::windowHeight;
using ChipGeometry::windowWidth;

struct Result
{
    ScreenPoint origin; // the chip window's origin (bottom left)
    bool below = false;
    friend bool operator==(const Result &, const Result &) = default;
};

// `visibleFrame` is the visible frame of the screen the anchor is on.
Result place(const ScreenRect &anchor, const ScreenRect &visibleFrame);

// The pill's origin for a chip window frame: nearest the text, above or below.
ScreenPoint pillOrigin(const ScreenRect &windowFrame, bool below);

} // namespace ChipPlacement

// Chip windows kept between chips. Each chip has a controller, a model and a view of its own,
// but making and mapping a native window costs milliseconds on the way to the model's request:
// one window is made ahead, and a finished chip's window waits here, hidden, for the next chip.
class ChipWindows
{
public:
    explicit ChipWindows(int kept = 2) : m_kept(kept) {}

    // Makes one window ahead (its native window included) when none is waiting.
    void prepare();
    // A waiting window, else a new one.
    std::unique_ptr<QWidget> take();
    // A chip's window once the chip is done with it: hidden, emptied, kept while room is left.
    void giveBack(std::unique_ptr<QWidget> window);
    int waiting() const { return int(m_waiting.size()); }

    // A chip window, never shown yet, with an empty layout for the chip's view.
    static std::unique_ptr<QWidget> makeWindow();

private:
    int m_kept;
    std::vector<std::unique_ptr<QWidget>> m_waiting;
};

// One chip: the small capsule beside the selection while a gesture is handled. Owns its two
// windows and all its timing; never takes the keyboard focus.
class HUDController : public QObject, public std::enable_shared_from_this<HUDController>
{
    Q_OBJECT
public:
    struct Environment
    {
        ScreenLayout *screens = nullptr;
        Announcer *announcer = nullptr;
        Scheduler *scheduler = nullptr;
        ChipLook look;
        // The user's lining when a hidden chip is shown (the process-wide current lining).
        std::function<Lining()> lining = [] { return Lining(Lining::navy); };
        // Where the chip's window comes from and goes back to; none: a window of its own.
        std::weak_ptr<ChipWindows> windows;
        // Whether a compositing manager runs, followed while the chip shows; none: one runs.
        const Compositing *compositing = nullptr;
    };

    static std::shared_ptr<HUDController> make(Environment environment);
    ~HUDController() override;

    HUDModel &model() { return m_model; }
    const HUDModel &model() const { return m_model; }

    void show(const HUDState &state, const ScreenRect &anchor);
    void setState(const HUDState &state);
    void place(const ScreenRect &anchor);
    void setOnScreen(bool onScreen);
    void hide(double after);
    void setStopAction(HUDModel::StopAction action);
    void clearStop();
    void stopped();
    void announce(const HUDState &state);

    // The chip window's frame in y-up screen coordinates.
    ScreenRect windowFrame() const { return m_frame; }
    bool isWindowShown() const;
    bool isHitWindowShown() const;
    QWidget *window() const { return m_panel.get(); }

    // One pointer check (run every 40 ms while a stop action is set).
    void trackPointer();

private:
    explicit HUDController(Environment environment);
    void showStopHitPanel();
    void orderOutHitPanel();
    void setWindowOrigin(const ScreenPoint &origin);
    QCoro::Task<> hideTask(double after, CancelToken token);
    QCoro::Task<> pointerLoop(std::weak_ptr<HUDController> weak, CancelToken token);

    Environment m_env;
    HUDModel m_model;
    std::unique_ptr<QWidget> m_panel;
    HUDView *m_view = nullptr;
    std::unique_ptr<QWidget> m_hitPanel;
    ScreenRect m_frame{0, 0, ChipPlacement::windowWidth, ChipPlacement::windowHeight};
    std::optional<CancelToken> m_hide;
    std::optional<CancelToken> m_pointer;
    bool m_placed = false;
};
