#pragma once

#include <QEasingCurve>
#include <QElapsedTimer>

// One animated number: the value eases from where it was to the new target over a duration.
// The chip redraws while any of its tweens runs.
class Tween
{
public:
    explicit Tween(qreal value = 0) : m_from(value), m_to(value) {}

    void animateTo(qreal target, qreal seconds, QEasingCurve curve = QEasingCurve::OutCubic)
    {
        if (target == m_to)
            return;
        m_from = value();
        m_to = target;
        m_duration = seconds;
        m_curve = curve;
        m_clock.start();
        if (seconds <= 0)
            m_from = target;
    }

    void jumpTo(qreal target)
    {
        m_from = m_to = target;
        m_duration = 0;
    }

    qreal value() const
    {
        if (!running())
            return m_to;
        const qreal progress = qreal(m_clock.elapsed()) / 1000.0 / m_duration;
        return m_from + (m_to - m_from) * m_curve.valueForProgress(std::min<qreal>(1, progress));
    }

    qreal target() const { return m_to; }
    bool running() const
    {
        return m_duration > 0 && m_clock.isValid() && m_clock.elapsed() < m_duration * 1000.0;
    }

private:
    qreal m_from;
    qreal m_to;
    qreal m_duration = 0;
    QEasingCurve m_curve;
    QElapsedTimer m_clock;
};
