/*
 * Paints the round lining swatches and runs them as an exclusive row of buttons that reports the
 * user's choice. A button passes its lining, checked state and palette to `LiningSwatch::paint`,
 * and the picker listens to both `toggled` and `clicked` of each button. Two flags keep the
 * signals apart: one silences changes made by `setSelection`, the other stops a single click from
 * being reported twice.
 */
#include "Tovrik/settings/LiningPicker.h"

#include "Tovrik/widgets/AccessibleRole.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QTimer>

#include <utility>

namespace {

// The stripes of bengal: nine bands 3 wide and 26 long, at 45 degrees, blue and off-white.
constexpr int stripeCount = 9;
constexpr double stripeWidth = 3;
constexpr double stripeLength = 26;
// Measured from the circle's centre. The bands reach from -13 to 14 across and from -13 to 13
// along, so even when turned they cover the circle's radius of 9 with no bare edge.
constexpr double stripeStart = -13;
// Between swatches.
constexpr int swatchSpacing = 8;

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

} // namespace

QString liningTitle(Lining lining)
{
    // Each text is a literal inside its own translate call, because Qt's lupdate collects only
    // literals.
    switch (lining.value()) {
    case Lining::navy:
        return QCoreApplication::translate("Lining", "Navy", "A lining color, in Settings");
    case Lining::cobalt:
        return QCoreApplication::translate("Lining", "Cobalt", "A lining color, in Settings");
    case Lining::black:
        return QCoreApplication::translate("Lining", "Black", "A lining color, in Settings");
    case Lining::oxblood:
        return QCoreApplication::translate("Lining", "Oxblood", "A lining color, in Settings");
    case Lining::racingGreen:
        return QCoreApplication::translate("Lining", "Racing green", "A lining color, in Settings");
    case Lining::bengal:
        return QCoreApplication::translate("Lining", "Bengal stripe", "A lining color, in Settings");
    case Lining::tone:
        return QCoreApplication::translate("Lining", "Tone on tone", "A lining color, in Settings");
    }
    // Reached only for a value outside the cases above; the title is then a null string.
    return {};
}

QColor toColor(RGB rgb)
{
    QColor colour;
    colour.setRgbF(float(rgb.red()), float(rgb.green()), float(rgb.blue()), 1.0f);
    return colour;
}

namespace LiningSwatch {

QColor fill(Lining lining)
{
    return toColor(lining.icon().c);
}

QColor ring(bool dark)
{
    return dark ? QColor::fromRgbF(1, 1, 1, 0.28f) : QColor::fromRgbF(0, 0, 0, 0.18f);
}

QColor stripe(int k)
{
    return k % 2 == 0 ? toColor(Lining(Lining::bengal).icon().c) : toColor(RGB::offWhite);
}

void paint(QPainter &painter, const QRectF &bounds, const State &state)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The circle keeps its fixed size whatever the bounds: in a 22 by 22 button it spans 2 to 20
    // both ways.
    const QRectF circle(bounds.center().x() - diameter / 2, bounds.center().y() - diameter / 2, diameter,
                        diameter);
    QPainterPath clip;
    clip.addEllipse(circle);

    // The inner save confines the clip and the rotation to the fill; the ring and the dot below
    // need neither.
    painter.save();
    painter.setClipPath(clip);
    if (state.lining.isStriped()) {
        // The origin moves to the centre first, so the rotation turns the bands about the middle
        // of the circle.
        painter.translate(circle.center());
        painter.rotate(45);
        for (int k = 0; k < stripeCount; ++k)
            painter.fillRect(QRectF(stripeStart + stripeWidth * k, stripeStart, stripeWidth, stripeLength),
                             stripe(k));
    } else {
        painter.fillRect(circle, fill(state.lining));
    }
    painter.restore();

    // The ring lies inside the circle's edge.
    painter.setPen(QPen(ring(state.dark), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen of 1 straddles its path, so the path is inset by half of that: at radius 8.5 the
    // stroke covers 8 to 9.
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));

    if (state.isSelected) {
        const QRectF dot(circle.center().x() - dotDiameter / 2, circle.center().y() - dotDiameter / 2,
                         dotDiameter, dotDiameter);
        // A soft shadow half a point below the dot.
        painter.setPen(Qt::NoPen);
        // The larger, fainter disc goes first: i = 2 grows the dot by 1 on each side at about 0.12
        // opacity, i = 1 by 0.5 at 0.175. The full-strength disc then covers the middle.
        for (int i = 2; i >= 1; --i) {
            painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.35f / float(i + 1)));
            painter.drawEllipse(dot.translated(0, 0.5).adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5));
        }
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.35f));
        painter.drawEllipse(dot.translated(0, 0.5));
        painter.setBrush(Qt::white);
        painter.drawEllipse(dot);
    }
    painter.restore();
}

} // namespace LiningSwatch

LiningSwatchButton::LiningSwatchButton(Lining lining, QWidget *parent)
    : QAbstractButton(parent), m_lining(lining)
{
    setCheckable(true);
    // Checking one swatch unchecks its siblings under the same parent, and a click on the checked
    // one leaves it checked, so that click emits `clicked` without `toggled`.
    setAutoExclusive(true);
    setFocusPolicy(Qt::TabFocus);
    setText(liningTitle(lining));
    AccessibleRole::setPointerToolTip(this, liningTitle(lining));
    setAccessibleName(liningTitle(lining));
    setCursor(Qt::PointingHandCursor);
}

QSize LiningSwatchButton::sizeHint() const
{
    // Room for the focus ring around the circle.
    return QSize(int(LiningSwatch::diameter) + 4, int(LiningSwatch::diameter) + 4);
}

void LiningSwatchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    LiningSwatch::paint(painter, QRectF(rect()), {m_lining, isChecked(), isDark(palette())});
    if (hasFocus()) {
        // `LiningSwatch::paint` restored the painter on its way out, so antialiasing has to be
        // turned on again.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

bool LiningSwatchButton::hitButton(const QPoint &pos) const
{
    const QPointF centre = QRectF(rect()).center();
    // The half added to each coordinate tests the pixel's middle. In a 22 by 22 button, pixel (11,
    // 2) gives 0.25 + 72.25 = 72.5, within 81, and hits; (11, 1) gives 90.5 and misses.
    const QPointF offset = QPointF(pos) + QPointF(0.5, 0.5) - centre;
    return offset.x() * offset.x() + offset.y() * offset.y() <=
           LiningSwatch::diameter * LiningSwatch::diameter / 4;
}

LiningPicker::LiningPicker(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Each button is 4 wider than its circle, 2 on either side, so this spacing leaves the full
    // `swatchSpacing` between circles.
    row->setSpacing(swatchSpacing - 4);
    for (const Lining lining : Lining::allCases()) {
        auto *swatch = new LiningSwatchButton(lining, this);
        // Set before the signals are connected, so building the row emits no `chosen`.
        swatch->setChecked(lining == m_selection);
        // A swatch turned on (a click, or a screen reader's toggle) chooses its lining; a click on
        // the swatch already on chooses it again.
        connect(swatch, &QAbstractButton::toggled, this, [this, lining](bool on) {
            // The swatch losing its check emits `toggled` too, and so do the changes
            // `setSelection` makes; neither is a choice.
            if (!on || m_settingSelection)
                return;
            m_selection = lining;
            m_justChosen = true;
            // A toggle without a click (a screen reader's) leaves nothing behind.
            QTimer::singleShot(0, this, [this] { m_justChosen = false; });
            emit chosen(lining);
        });
        connect(swatch, &QAbstractButton::clicked, this, [this, lining] {
            // Qt emits `toggled` before `clicked`, so a set flag means this click has already been
            // reported. The exchange also clears it, leaving the next click on the same swatch
            // free to report.
            if (std::exchange(m_justChosen, false))
                return;
            emit chosen(lining);
        });
        row->addWidget(swatch);
        m_swatches << swatch;
    }
    row->addStretch();
    setAccessibleName(QCoreApplication::translate("LiningPicker", "Lining"));
    AccessibleRole::set(this, QAccessible::Grouping, false);
}

void LiningPicker::setSelection(Lining lining)
{
    // The flag returns to its former value when the method ends, after all the `setChecked` calls
    // below.
    const QScopedValueRollback quiet(m_settingSelection, true);
    m_justChosen = false;
    m_selection = lining;
    // Qt refuses to uncheck the checked button of an exclusive group directly; the old swatch
    // turns off when the new one turns on.
    for (LiningSwatchButton *swatch : std::as_const(m_swatches))
        swatch->setChecked(swatch->lining() == lining);
}
