/*
 * Gives a widget's text a translucent form of the application's text colour, and computes it again
 * whenever the application palette changes, for as long as the widget lives.
 */
#include "Tovrik/widgets/MutedPrimary.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>

namespace {

void paintMuted(QWidget *widget)
{
    QPalette palette = widget->palette();
    // Without a group given, this sets active, inactive and disabled alike; the fixed colour then
    // stops following the application palette.
    palette.setColor(QPalette::WindowText, mutedPrimary());
    widget->setPalette(palette);
}

// Lives as the widget's child and watches the application, which hears of every palette change.
class MutedTextFollower : public QObject
{
public:
    explicit MutedTextFollower(QWidget *widget) : QObject(widget), m_widget(widget)
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && m_widget)
            paintMuted(m_widget);
        // The base returns false, so the application still handles the event.
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_widget;
};

} // namespace

QColor mutedPrimary()
{
    QColor text = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
    text.setAlphaF(0.72f);
    return text;
}

void setMutedText(QWidget *widget)
{
    paintMuted(widget);
    // Owned by the widget, its parent, and deleted with it.
    new MutedTextFollower(widget);
}
