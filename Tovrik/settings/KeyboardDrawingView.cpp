/*
 * Turns changes in the set of pressed keys into short fades and paints the keyboard from the state
 * of the moment. `setPressed` starts a fade for each changed key and a timer; the timer asks for
 * repaints, and each repaint gathers the running fades, the marked key and the palette through
 * `state()` for `KeyboardDrawing::paint`. The timer stops itself once no fade is running.
 */
#include "Tovrik/settings/KeyboardDrawingView.h"

#include "Tovrik/desktop/Appearance.h"
#include "Tovrik/hud/HUDView.h"
#include "Tovrik/widgets/AccessibleRole.h"

#include <QPainter>

namespace {

// How long a key takes to look pressed or released.
constexpr double pressFade = 0.08;
// The width the drawing asks for when nothing caps it.
constexpr int preferredWidth = 300;

} // namespace

KeyboardDrawingView::KeyboardDrawingView(QWidget *parent) : QWidget(parent)
{
    const auto follow = [this] {
        const ChipLook look = ChipLook::fromDesktop();
        m_reduceMotion = look.reduceMotion;
        m_increasedContrast = look.increasedContrast;
        update();
    };
    // Run once by hand for the first values, then at each appearance change, which replaces
    // whatever `setReduceMotion` or `setIncreasedContrast` had set.
    follow();
    connect(&Appearance::current(), &Appearance::changed, this, follow);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    AccessibleRole::set(this, QAccessible::Graphic);
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        bool running = false;
        for (const Tween &fade : std::as_const(m_fades))
            running = running || fade.running();
        if (!running)
            m_frames.stop();
        // Also reached on the tick that stops the timer, so finished keys get one last repaint in
        // their final look.
        update();
    });
}

void KeyboardDrawingView::setMarked(std::optional<KeyboardDrawing::Keycode> marked)
{
    if (marked == m_marked)
        return;
    m_marked = marked;
    update();
}

void KeyboardDrawingView::setPressed(const QSet<KeyboardDrawing::Keycode> &pressed)
{
    if (pressed == m_pressed)
        return;
    // Keys in just one of the two sets: going from {50} to {50, 62}, only 62 fades.
    const QSet<KeyboardDrawing::Keycode> changed = (pressed - m_pressed) + (m_pressed - pressed);
    m_pressed = pressed;
    for (const KeyboardDrawing::Keycode code : changed) {
        const bool known = m_fades.contains(code);
        Tween &fade = m_fades[code];
        // A new or finished fade starts from the opposite end; a running one keeps its value, so a
        // key released halfway turns back from there without a jump.
        if (!known || !fade.running())
            fade.jumpTo(pressed.contains(code) ? 0 : 1);
        fade.animateTo(pressed.contains(code) ? 1 : 0, m_reduceMotion ? 0 : pressFade, QEasingCurve::OutQuad);
    }
    if (!m_reduceMotion)
        m_frames.start();
    update();
}

void KeyboardDrawingView::setIncreasedContrast(bool increased)
{
    m_increasedContrast = increased;
    update();
}

KeyboardDrawing::State KeyboardDrawingView::state() const
{
    KeyboardDrawing::State state;
    state.marked = m_marked;
    state.pressed = m_pressed;
    for (auto it = m_fades.cbegin(); it != m_fades.cend(); ++it) {
        // Finished fades stay in the hash but are left out here, so their keys follow `pressed`.
        if (it->running())
            state.pressAmount.insert(it.key(), it->value());
    }
    state.look = KeyboardDrawing::Look::fromPalette(palette(), m_increasedContrast);
    return state;
}

int KeyboardDrawingView::heightForWidth(int width) const
{
    // Rounded up so the drawing is not cut short: a width of 300 gives 101.8, so 102.
    return int(std::ceil(width * KeyboardDrawing::heightUnits / KeyboardDrawing::widthUnits));
}

QSize KeyboardDrawingView::sizeHint() const
{
    const int width = std::min(preferredWidth, maximumWidth());
    return QSize(width, heightForWidth(width));
}

void KeyboardDrawingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    KeyboardDrawing::paint(painter, QRectF(rect()), state());
}
