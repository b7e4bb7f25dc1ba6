#include "Tovrik/tour/TourWindow.h"

#include "Tovrik/tour/TourKeys.h"
#include "Tovrik/tour/WelcomeWindowController.h"
#include "Tovrik/widgets/AccessibleRole.h"
#include "TovrikCore/runtime/Clock.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QWindow>

TourWindow::TourWindow(WelcomeWindowController &controller, TourKeys &keys, const Clock &clock)
    : m_controller(&controller), m_keys(keys), m_clock(clock)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    resize(600, 564);
    // Read as a window, as the desktop's own windows are.
    AccessibleRole::set(this, QAccessible::Window, false);
    winId(); // the native window exists from here on, so its events can be watched
    windowHandle()->installEventFilter(this);
}

bool TourWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && m_controller) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::WindowActivate:
            if (isActiveWindow())
                m_controller->windowDidBecomeKey();
            break;
        case QEvent::FocusOut:
        case QEvent::WindowDeactivate:
            if (!isActiveWindow())
                m_controller->windowDidResignKey();
            break;
        default:
            if (auto input = m_keys.translate(event, m_clock.uptime()))
                m_controller->handleInput(*input);
        }
    }
    return false; // the views receive every event as usual
}

void TourWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && m_controller) {
        if (isActiveWindow())
            m_controller->windowDidBecomeKey();
        else
            m_controller->windowDidResignKey();
    }
    QWidget::changeEvent(event);
}

void TourWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the tour as the close button does, when no control of the window took it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TourWindow::closeEvent(QCloseEvent *event)
{
    if (m_controller && !m_controller->windowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_controller)
        m_controller->windowWillClose();
    deleteLater();
}
