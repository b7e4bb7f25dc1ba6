#include "Tovrik/hud/HUDView.h"
#include "Tovrik/hud/Symbols.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>

namespace {

constexpr qreal pillHeight = 22;
constexpr qreal pillWidth = 48;
constexpr qreal pillWidthWithStop = 70;
constexpr qreal rowHeight = 32;
constexpr qreal figureWidth = 30;
constexpr qreal figureHeight = 10;
constexpr qreal waveLine = 1.6;
constexpr qreal wavelength = 15;
constexpr qreal wavePeriod = 0.9;    // one wavelength to the right every 0.9 s
constexpr qreal shuttlePeriod = 2.2; // there and back
constexpr qreal shuttleTravel = 25;

QColor fromRGB(quint32 rgb, qreal alpha = 1)
{
    QColor c((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
    c.setAlphaF(float(alpha));
    return c;
}

QFont calloutFont(QFont base, QFont::Weight weight)
{
    base.setPixelSize(13);
    base.setWeight(weight);
    return base;
}

} // namespace

ChipLook ChipLook::fromDesktop()
{
    ChipLook look;
    const QPalette palette = QGuiApplication::palette();
    look.dark = palette.color(QPalette::Window).lightnessF() < 0.5 ||
                qEnvironmentVariable("GTK_THEME").contains(QLatin1String(":dark"));
    look.reduceMotion = qEnvironmentVariableIntValue("TOVRIK_REDUCE_MOTION") == 1;
    look.increasedContrast = qEnvironmentVariableIntValue("TOVRIK_INCREASE_CONTRAST") == 1;
    return look;
}

HUDView::HUDView(HUDModel *model, int margin, ChipLook look, QWidget *parent)
    : QWidget(parent), m_model(model), m_margin(margin), m_look(look)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frames.setInterval(16);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        updateMask();
        update();
        tickIfNeeded();
    });
    connect(model, &HUDModel::changed, this, &HUDView::modelChanged);
    connect(model, &HUDModel::flipped, this, &HUDView::startFlip);
    m_since.start();
    m_onScreen.jumpTo(1);
    modelChanged();
}

qreal HUDView::now() const
{
    return qreal(m_since.elapsed()) / 1000.0;
}

void HUDView::modelChanged()
{
    if (!m_model)
        return;
    const bool rm = m_look.reduceMotion;
    m_appear.animateTo(m_model->isVisible() ? 1 : 0, m_model->isVisible() ? 0.3 : 0.2,
                       m_model->isVisible() ? QEasingCurve::OutCubic : QEasingCurve::InQuad);
    m_onScreen.animateTo(m_model->isOnScreen() ? 1 : 0, 0.15);
    m_tint.animateTo(m_model->isLined() ? 1 : 0, 0.15);
    m_stop.animateTo(m_model->showsStop() ? 1 : 0, rm ? 0 : 0.2);
    m_pressed.animateTo(m_model->isPressed() ? 1 : 0, 0.1);
    // Assistive technologies read the chip as one element labelled with what it is doing.
    setAccessibleName(m_model->state().spokenText());
    updateMask();
    update();
    tickIfNeeded();
}

void HUDView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void HUDView::updateMask()
{
    if (m_look.composited || !m_model || !window())
        return;
    // Exactly the chip: the half-covered pixels of its antialiased edge would show black.
    const QRectF chip = chipRect();
    QPainterPath shape;
    shape.addRoundedRect(chip, chip.height() / 2, chip.height() / 2);
    const QRegion region(shape.toFillPolygon().toPolygon());
    if (region == m_mask)
        return;
    m_mask = region;
    window()->setMask(region.translated(mapTo(window(), QPoint(0, 0))));
}

void HUDView::startFlip()
{
    if (m_look.reduceMotion)
        return;
    m_flip.jumpTo(-90);
    m_flip.animateTo(0, 0.42, [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.3, 1.25), QPointF(1, 1));
        return curve;
    }());
    tickIfNeeded();
}

void HUDView::tickIfNeeded()
{
    const bool figureMoves =
        m_model && m_model->isVisible() && !m_look.reduceMotion && (m_model->state().isJobState());
    const bool pulsing =
        m_model && m_model->isVisible() && m_look.reduceMotion && m_model->state().isJobState();
    const bool any = m_appear.running() || m_tint.running() || m_stop.running() || m_pressed.running() ||
                     m_flip.running() || m_onScreen.running() || figureMoves || pulsing;
    if (any && !m_frames.isActive())
        m_frames.start();
    else if (!any)
        m_frames.stop();
}

QColor HUDView::primary(qreal alpha) const
{
    QColor c = m_look.dark ? QColor(255, 255, 255) : QColor(0x1d, 0x1d, 0x1f);
    c.setAlphaF(float(alpha));
    return c;
}

QColor HUDView::tint() const
{
    const RGB rgb = m_model->lining().color(m_look.dark ? ColorScheme::dark : ColorScheme::light);
    return fromRGB(rgb.hex, (m_look.increasedContrast ? 1.0 : 0.85) * m_tint.value());
}

QColor HUDView::foreground() const
{
    if (!m_model->isLined())
        return primary();
    const RGB rgb = m_model->lining().color(m_look.dark ? ColorScheme::dark : ColorScheme::light);
    return fromRGB(rgb.contrastingText().hex);
}

QRectF HUDView::chipRect() const
{
    if (!m_model)
        return {};
    const QRectF area = QRectF(rect()).adjusted(m_margin, m_margin, -m_margin, -m_margin);
    qreal w;
    qreal h;
    if (const auto message = m_model->state().message()) {
        const QFontMetricsF metrics(calloutFont(font(), QFont::Medium));
        w = 11 + 18 + 6 + metrics.horizontalAdvance(*message) + 11;
        h = rowHeight;
    } else {
        w = pillWidth + (pillWidthWithStop - pillWidth) * m_stop.value();
        h = pillHeight;
    }
    const qreal y = m_model->isBelow() ? area.top() : area.bottom() - h;
    return QRectF(area.left(), y, w, h);
}

QVector<QPointF> HUDView::wavePoints(const QRectF &r, qreal phase)
{
    QVector<QPointF> points;
    const qreal amplitude = (r.height() - waveLine) / 2;
    for (int i = 0;; ++i) {
        const qreal x = r.left() + 0.5 * i;
        if (x > r.right() + 1e-9)
            break;
        const qreal y =
            r.center().y() + amplitude * std::sin(-2 * M_PI * ((x - r.left()) / wavelength - phase));
        points.append(QPointF(x, y));
    }
    return points;
}

qreal HUDView::shuttlePosition(qreal t)
{
    qreal f = std::fmod(t, shuttlePeriod) / (shuttlePeriod / 2);
    if (f > 1)
        f = 2 - f;
    return f < 0.5 ? 4 * f * f * f : 1 - std::pow(2 - 2 * f, 3) / 2;
}

void HUDView::paintPill(QPainter &p, const QRectF &pill, const QColor &fg)
{
    const HUDState &state = m_model->state();
    const QRectF figure(pill.left() + 9, pill.center().y() - figureHeight / 2, figureWidth, figureHeight);
    const bool rm = m_look.reduceMotion;
    // Reduce motion: the figure rests and pulses between full and 40 % opacity instead.
    const qreal pulse = rm ? 0.7 + 0.3 * std::cos(now() * M_PI / 0.8) : 1.0;

    p.save();
    p.setClipPath([&] {
        QPainterPath clip;
        clip.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        return clip;
    }());
    switch (state.kind()) {
    case HUDState::Kind::ready: {
        const QRectF symbol(figure.center().x() - 11, figure.center().y() - 7, 14, 14);
        Symbols::draw(p, state.symbolName(), symbol, fg, 1.5);
        Symbols::draw(p, QStringLiteral("chevron.down"), QRectF(symbol.right() + 2, symbol.top() + 3, 8, 8),
                      fg, 1.6);
        break;
    }
    case HUDState::Kind::correcting: {
        const qreal phase = rm ? 0 : std::fmod(now(), wavePeriod) / wavePeriod;
        const QVector<QPointF> points = wavePoints(figure, phase);
        QLinearGradient fade(figure.topLeft(), figure.topRight());
        QColor edge = fg;
        edge.setAlphaF(0);
        QColor middle = fg;
        middle.setAlphaF(float(fg.alphaF() * pulse));
        fade.setColorAt(0, edge);
        fade.setColorAt(0.2, middle);
        fade.setColorAt(0.8, middle);
        fade.setColorAt(1, edge);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QBrush(fade), waveLine, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(points.constData(), int(points.size()));
        break;
    }
    case HUDState::Kind::translating: {
        const qreal d = rm ? 0.5 : shuttlePosition(now());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor ends = fg;
        ends.setAlphaF(float(0.35 * pulse));
        p.setBrush(ends);
        p.drawEllipse(QPointF(figure.left() + 1.5, figure.center().y()), 1.5, 1.5);
        p.drawEllipse(QPointF(figure.right() - 1.5, figure.center().y()), 1.5, 1.5);
        QColor dot = fg;
        dot.setAlphaF(float(pulse));
        p.setBrush(dot);
        p.drawEllipse(QPointF(figure.center().x() + (d - 0.5) * shuttleTravel, figure.center().y()), 2.5,
                      2.5);
        break;
    }
    case HUDState::Kind::done:
        Symbols::draw(p, QStringLiteral("checkmark"),
                      QRectF(figure.center().x() - 7, figure.center().y() - 7, 14, 14), fg, 1.8);
        break;
    default:
        break;
    }

    // The stop mark at the right end, visible while the pill is widened.
    const qreal shown = m_stop.value();
    if (shown > 0.01) {
        const QRectF mark(pill.right() - 26, pill.top(), 26, pill.height());
        const qreal pressed = m_pressed.value();
        const bool hc = m_look.increasedContrast;
        const qreal background =
            pressed > 0.5 ? (hc ? 0.32 : 0.2) : (m_model->isOnStop() ? (hc ? 0.2 : 0.1) : 0);
        p.setOpacity(shown);
        if (background > 0)
            p.fillRect(mark, primary(background));
        p.fillRect(QRectF(mark.left(), mark.center().y() - 6, 1, 12), primary(hc ? 0.55 : 0.18));
        const qreal scale = 1 - 0.04 * pressed;
        const QRectF cross(mark.center().x() - 5 * scale, mark.center().y() - 5 * scale, 10 * scale,
                           10 * scale);
        Symbols::draw(p, QStringLiteral("xmark"), cross, fg, 1.8);
    }
    p.restore();
}

void HUDView::paintMessage(QPainter &p, const QRectF &row, const QColor &fg, const QString &text)
{
    const QRectF symbol(row.left() + 11, row.center().y() - 9, 18, 18);
    Symbols::draw(p, m_model->state().symbolName(), symbol.adjusted(1, 1, -1, -1), fg, 1.6);
    p.setPen(fg);
    p.setFont(calloutFont(font(), QFont::Medium));
    p.drawText(QRectF(symbol.right() + 6, row.top(), row.right() - symbol.right() - 6, row.height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
}

void HUDView::paintEvent(QPaintEvent *)
{
    if (!m_model)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = chipRect();
    const bool below = m_model->isBelow();

    const qreal appear =
        m_look.reduceMotion ? (m_model->isVisible() ? 1 : m_appear.value()) : m_appear.value();
    const qreal opacity = appear * m_onScreen.value();
    if (opacity <= 0.001)
        return;
    p.setOpacity(opacity);

    // Appearing grows from 88 % about the corner nearest the text.
    const qreal scale = m_look.reduceMotion ? 1.0 : 0.88 + 0.12 * appear;
    const QPointF corner = below ? chip.topLeft() : chip.bottomLeft();
    p.translate(corner);
    p.scale(scale, scale);
    // The flip turns the chip about its top edge; seen head-on that is a vertical squeeze.
    const qreal angle = m_flip.value();
    const qreal squeeze = std::max<qreal>(0.02, std::cos(angle * M_PI / 180.0));
    const qreal topOffset = below ? 0 : -chip.height();
    p.translate(0, topOffset);
    p.scale(1, squeeze);
    p.translate(0, -topOffset);
    p.translate(-corner);

    const qreal radius = chip.height() / 2;
    if (std::abs(angle) < 0.01) {
        // Glass: a frosted capsule under the tint, the nearest plain-Qt equivalent.
        QColor glass = m_look.dark ? QColor(44, 44, 46) : QColor(250, 250, 252);
        glass.setAlphaF(0.94f);
        p.setPen(QPen(m_look.dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 36), 0.8));
        p.setBrush(glass);
        p.drawRoundedRect(chip, radius, radius);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(tint());
    p.drawRoundedRect(chip, radius, radius);

    const QColor fg = foreground();
    if (const auto message = m_model->state().message())
        paintMessage(p, chip, fg, *message);
    else
        paintPill(p, chip, fg);
}

StopHitArea::StopHitArea(HUDModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    //: VoiceOver, the cross that stops a running correction or translation
    setAccessibleName(tr("Stop"));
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
