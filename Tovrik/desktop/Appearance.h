#pragma once

#include <QObject>

// The desktop's display settings the program follows while it runs: dark colours, reduced motion
// and increased contrast. The desktop layer reports what the desktop says; TOVRIK_REDUCE_MOTION and
// TOVRIK_INCREASE_CONTRAST (1 on, 0 off), when set, decide over it. One per process, main thread
// only: the chip, the drawings and the palette read it and repaint on `changed`.
class Appearance : public QObject
{
    Q_OBJECT
public:
    struct Desktop
    {
        bool dark = false;
        bool reduceMotion = false;
        bool increasedContrast = false;
        friend bool operator==(const Desktop &, const Desktop &) = default;
    };

    static Appearance &current();

    const Desktop &desktop() const { return m_desktop; }
    bool isDark() const { return m_desktop.dark; }
    bool reducesMotion() const;
    bool increasesContrast() const;

    // What the desktop says now; `changed` when anything differs.
    void setDesktop(const Desktop &desktop);

signals:
    void changed();

private:
    Appearance() = default;
    Desktop m_desktop;
};
