#include "Tovrik/hud/HUDView.h"

#include "Tovrik/desktop/Appearance.h"
#include "Tovrik/desktop/Compositing.h"
#include "Tovrik/hud/ChipAccessible.h"
#include "Tovrik/hud/ChipGeometry.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace {

// The chip's animations, by what they follow.
constexpr qreal stateSpring = 0.3; // response of the spring that shows states and their contents
constexpr qreal pillSpring = 0.2;  // response of the spring that widens the pill
constexpr qreal hideFade = 0.2;
constexpr qreal quickFade = 0.15; // the lining tint, the anchor in or out of view, the stop mark
constexpr qreal pressFade = 0.1;
constexpr qreal flipAngle = -90;
constexpr qreal flipSettle = 0.42;
constexpr int frameMs = 16;

// A critically damped spring (damping fraction 1) has settled to within 0.05 % after 1.6 times its
// response; over that time its curve is the same for every response.
constexpr qreal springSettle = 1.6;
qreal criticalSpring(qreal progress)
{
    const qreal x = 10 * progress;
    return 1 - (1 + x) * std::exp(-x);
}

QEasingCurve springCurve()
{
    QEasingCurve curve;
    curve.setCustomType(criticalSpring);
    return curve;
}

QEasingCurve flipCurve()
{
    // It overshoots 0 and settles.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.3, 1.25), QPointF(1, 1));
    return curve;
}

QColor fromRGB(RGB rgb)
{
    return QColor((rgb.hex >> 16) & 0xff, (rgb.hex >> 8) & 0xff, rgb.hex & 0xff);
}

// The system's primary text colour on glass of either scheme.
const QColor lightPrimary(0x1d, 0x1d, 0x1f);
const QColor darkPrimary(255, 255, 255);

} // namespace

ChipLook ChipLook::fromDesktop()
{
    ChipLook look;
    const QPalette palette = QGuiApplication::palette();
    look.dark = palette.color(QPalette::Window).lightnessF() < 0.5 ||
                qEnvironmentVariable("GTK_THEME").contains(QLatin1String(":dark"));
    look.reduceMotion = Appearance::current().reducesMotion();
    look.increasedContrast = Appearance::current().increasesContrast();
    look.panel = palette.color(QPalette::Window);
    look.followsDesktop = true;
    return look;
}

HUDView::HUDView(HUDModel *model, int margin, ChipLook look, const Compositing *compositing, QWidget *parent)
    : QWidget(parent), m_model(model), m_margin(margin), m_look(look), m_content(model->state())
{
    ChipAccessible::install();
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frames.setInterval(frameMs);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        updateMask();
        update();
        tickIfNeeded();
    });
    connect(model, &HUDModel::changed, this, &HUDView::modelChanged);
    connect(model, &HUDModel::flipped, this, &HUDView::startFlip);
    if (compositing) {
        m_composited = compositing->isRunning();
        connect(compositing, &Compositing::runningChanged, this, &HUDView::setComposited);
    }
    if (m_look.followsDesktop)
        connect(&Appearance::current(), &Appearance::changed, this, &HUDView::followDesktop);
    m_since.start();
    m_onScreen.jumpTo(1);
    speak(m_content.spokenText());
    modelChanged();
}

qreal HUDView::now() const
{
    return qreal(m_since.elapsed()) / 1000.0;
}

QRectF HUDView::area() const
{
    return QRectF(rect()).adjusted(m_margin, m_margin, -m_margin, -m_margin);
}

void HUDView::modelChanged()
{
    if (!m_model)
        return;
    const bool rm = m_look.reduceMotion;
    const bool visible = m_model->isVisible();
    if (!(m_model->state() == m_content)) {
        // A hidden chip takes its new content at once; a shown one replaces it in view.
        if (m_shown) {
            m_leaving = m_arrival.value() < 0.5 && m_leaving ? m_leaving : std::optional(m_content);
            m_arrival.jumpTo(0);
            m_arrival.animateTo(1, springSettle * stateSpring, springCurve());
        }
        m_content = m_model->state();
        m_figureShown = now();
        // Named before it is shown, so that a screen reader speaking the chip as it appears
        // hears what it says.
        speak(m_content.spokenText());
    }
    if (visible)
        m_appear.animateTo(1, springSettle * stateSpring, springCurve());
    else
        m_appear.animateTo(0, hideFade, QEasingCurve::InCubic);
    m_onScreen.animateTo(m_model->isOnScreen() ? 1 : 0, quickFade);
    m_tint.animateTo(m_model->isLined() ? 1 : 0, quickFade);
    m_stop.animateTo(m_model->showsStop() ? 1 : 0, rm ? 0 : springSettle * pillSpring, springCurve());
    m_stopOpacity.animateTo(m_model->showsStop() ? 1 : 0, quickFade);
    m_pressed.animateTo(m_model->isPressed() ? 1 : 0, pressFade);
    if (visible != m_shown) {
        m_shown = visible;
        if (visible)
            m_figureShown = now();
        tellScreenReaders(visible);
    }
    updateMask();
    update();
    tickIfNeeded();
}

void HUDView::speak(const QString &text)
{
    // The widget reports the change of its name itself.
    setAccessibleName(text);
}

void HUDView::tellScreenReaders(bool visible)
{
    // Screen readers speak a notification that comes into view.
    QAccessibleEvent event(this, visible ? QAccessible::ObjectShow : QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&event);
}

void HUDView::setComposited(bool composited)
{
    m_composited = composited;
    m_shape.clear();
    if (composited && window())
        window()->clearMask();
    updateMask();
    update();
}

void HUDView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The application palette changes with the desktop's colour scheme.
    if (event->type() == QEvent::PaletteChange)
        followDesktop();
}

void HUDView::followDesktop()
{
    if (!m_look.followsDesktop)
        return;
    m_look = ChipLook::fromDesktop();
    update();
}

void HUDView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void HUDView::updateMask()
{
    if (m_composited || !m_model || !window())
        return;
    // A chip fading in is cut to its shape at once; one that has faded out shows nothing.
    const bool gone = (m_appear.target() == 0 && !m_appear.running()) ||
                      (m_onScreen.target() == 0 && !m_onScreen.running());
    const QPolygon shape = gone ? QPolygon() : ChipPainter::shape(area(), picture());
    if (shape == m_shape && !window()->mask().isEmpty())
        return;
    m_shape = shape;
    const QPoint offset = mapTo(window(), QPoint(0, 0));
    // An empty region would take the cut away and show the whole window: a chip that has faded
    // out keeps one pixel outside the window instead, which shows nothing.
    const QRegion region = shape.isEmpty() ? QRegion(-1, -1, 1, 1) : QRegion(shape.translated(offset));
    window()->setMask(region);
}

void HUDView::startFlip()
{
    if (m_look.reduceMotion)
        return;
    m_flip.jumpTo(flipAngle);
    m_flip.animateTo(0, flipSettle, flipCurve());
    tickIfNeeded();
}

void HUDView::tickIfNeeded()
{
    const bool figure = m_model && m_model->isVisible() && m_content.isJobState();
    const bool any = m_appear.running() || m_tint.running() || m_stop.running() || m_stopOpacity.running() ||
                     m_pressed.running() || m_flip.running() || m_onScreen.running() || m_arrival.running() ||
                     figure;
    if (any && !m_frames.isActive())
        m_frames.start();
    else if (!any)
        m_frames.stop();
}

ChipPainter::State HUDView::picture() const
{
    ChipPainter::State s;
    if (!m_model)
        return s;
    s.content = m_content;
    if (m_arrival.running())
        s.leaving = m_leaving;
    s.arrival = m_arrival.value();
    const ColorScheme scheme = m_look.dark ? ColorScheme::dark : ColorScheme::light;
    const RGB lining = m_model->lining().color(scheme);
    s.lining = fromRGB(lining);
    s.tint = m_tint.value();
    s.foreground =
        m_model->isLined() ? fromRGB(lining.contrastingText()) : (m_look.dark ? darkPrimary : lightPrimary);
    s.dark = m_look.dark;
    s.increasedContrast = m_look.increasedContrast;
    s.reduceMotion = m_look.reduceMotion;
    s.composited = m_composited;
    s.panel = m_look.panel;
    s.font = font();
    s.below = m_model->isBelow();
    // With reduce motion only the opacity changes on coming into view and leaving it.
    s.appear = m_appear.value();
    s.opacity = s.appear * m_onScreen.value();
    s.flipAngle = m_flip.value();
    s.stop = m_stop.value();
    s.stopOpacity = m_stopOpacity.value();
    s.pressed = m_pressed.value();
    s.onStop = m_model->isOnStop();
    const qreal t = now();
    s.wavePhase = ChipPainter::wavePhase(t);
    s.shuttle = ChipPainter::shuttlePosition(t);
    s.breath = ChipPainter::breath(t - m_figureShown);
    return s;
}

QRectF HUDView::chipRect() const
{
    return ChipPainter::chipRect(area(), picture());
}

void HUDView::paintEvent(QPaintEvent *)
{
    if (!m_model)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ChipPainter::paint(p, area(), picture());
}

StopHitArea::StopHitArea(HUDModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setAccessibleName(ChipAccessible::stopName());
}

QRect StopHitArea::button() const
{
    const int mark = int(ChipGeometry::stopMarkWidth);
    return QRect(width() - mark, 0, mark, height());
}

void StopHitArea::paintEvent(QPaintEvent *)
{
    // Fully transparent, but painted with a nearly invisible fill so that the window system
    // still delivers clicks on it.
    QPainter p(this);
    p.fillRect(button(), QColor(0, 0, 0, 1));
}

void StopHitArea::mousePressEvent(QMouseEvent *event)
{
    if (!m_model || !button().contains(event->position().toPoint()))
        return;
    m_down = true;
    m_model->setPressed(true);
}

void StopHitArea::mouseMoveEvent(QMouseEvent *event)
{
    if (m_down && m_model)
        m_model->setPressed(button().contains(event->position().toPoint()));
}

void StopHitArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_down || !m_model)
        return;
    m_down = false;
    m_model->setPressed(false);
    // The action is read at the moment of use: a stop that was cleared meanwhile never runs.
    if (button().contains(event->position().toPoint()))
        if (const auto stop = m_model->stop())
            stop();
}
