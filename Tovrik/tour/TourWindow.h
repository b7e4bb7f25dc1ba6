#pragma once

#include <QPointer>
#include <QWidget>

class Clock;
class TourKeys;
class WelcomeWindowController;

// The tour window: a top-level window, as large as its screen needs and resizable, whose own
// events (keys, modifier changes, clicks, drags, scrolls) go to the controller before the views get
// them unchanged, and whose closing (the title bar's close button, Escape, Finish) goes through the
// controller. `clock` stamps the events the X server did not.
class TourWindow final : public QWidget
{
public:
    TourWindow(WelcomeWindowController &controller, TourKeys &keys, const Clock &clock);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<WelcomeWindowController> m_controller;
    TourKeys &m_keys;
    const Clock &m_clock;
};
