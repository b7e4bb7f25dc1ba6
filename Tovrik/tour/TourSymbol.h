#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

// The small symbols of the tour's status lines and screens (a check in a circle, a warning
// triangle, a lock, a light bulb, a clock, a speech bubble, a shield, a person), drawn in code
// in one colour so they follow the palette and the lining. An unknown name draws nothing.
namespace TourSymbol {

void paint(QPainter &painter, const QString &name, const QRectF &box, const QColor &color);

} // namespace TourSymbol

// One symbol as a decorative widget, hidden from assistive technologies.
class TourSymbolView final : public QWidget
{
public:
    TourSymbolView(QString name, QColor color, int size, QWidget *parent = nullptr);
    // A symbol whose colour is asked at each drawing, so it follows the palette and the lining.
    TourSymbolView(QString name, std::function<QColor()> color, int size, QWidget *parent = nullptr);
    void set(const QString &name, const QColor &color);
    // Another symbol in the same colour.
    void setName(const QString &name);
    const QString &name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QColor m_color;
    std::function<QColor()> m_source;
};
