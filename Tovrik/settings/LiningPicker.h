#pragma once

#include "TovrikCore/appearance/Lining.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QWidget>

class QPainter;

// The display name of a lining ("Navy", "Racing green", ...), localized.
QString liningTitle(Lining lining);

// A colour of a lining's table as the screen draws it (sRGB, opaque).
QColor toColor(RGB rgb);

// One round swatch of the lining picker: the lining's base colour (bengal as diagonal stripes),
// a thin ring, and a white dot on the chosen one. A pure paint function.
namespace LiningSwatch {

// The swatch's diameter and its selection dot's.
constexpr double diameter = 18;
constexpr double dotDiameter = 7;

struct State
{
    Lining lining = Lining::navy;
    bool isSelected = false;
    bool dark = false; // the window's appearance; only the ring follows it
};

// The fill of a plain swatch; bengal's is striped (stripe colours below).
QColor fill(Lining lining);
// The ring over the fill.
QColor ring(bool dark);
// The bengal stripes, k = 0 to 8 from the upper left, blue first.
QColor stripe(int k);

// Draws the swatch centred in `bounds`, `diameter` across.
void paint(QPainter &painter, const QRectF &bounds, const State &state);

} // namespace LiningSwatch

// One swatch button. Its hit area is the circle, not the square around it.
class LiningSwatchButton : public QAbstractButton
{
    Q_OBJECT
public:
    LiningSwatchButton(Lining lining, QWidget *parent = nullptr);
    Lining lining() const { return m_lining; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    Lining m_lining;
};

// The row of seven swatches, in the order of the linings. A screen reader meets it as one group
// named "Lining" of seven radio buttons named by the linings' titles, the chosen one checked.
// Choosing one (a click, or a screen reader's action) emits `chosen`, also for the lining already
// chosen, so the preference is written again as a click on it would.
class LiningPicker : public QWidget
{
    Q_OBJECT
public:
    explicit LiningPicker(QWidget *parent = nullptr);

    Lining selection() const { return m_selection; }
    // Moves the dot; emits nothing.
    void setSelection(Lining lining);

    const QList<LiningSwatchButton *> &swatches() const { return m_swatches; }

signals:
    void chosen(Lining lining);

private:
    Lining m_selection = Lining::navy;
    bool m_settingSelection = false;
    bool m_justChosen = false; // a toggle chose; the click that caused it must not choose again
    QList<LiningSwatchButton *> m_swatches;
};
