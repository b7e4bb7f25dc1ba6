#pragma once

#include "TovrikCore/gesture/TriggerSide.h"

#include <QString>

#include <optional>

// What one chip shows. `ready`, `correcting` and `translating` are running states: they never
// hide by themselves; `correcting` and `translating` are the only ones that can be stopped.
class HUDState
{
public:
    enum class Kind { failed, ready, correcting, translating, done, copied, nothingSelected };

    static HUDState failed(QString text) { return HUDState(Kind::failed, std::move(text)); }
    static HUDState ready(TriggerSide side) { return HUDState(Kind::ready, {}, side); }
    static HUDState correcting() { return HUDState(Kind::correcting); }
    static HUDState translating() { return HUDState(Kind::translating); }
    static HUDState done() { return HUDState(Kind::done); }
    static HUDState copied() { return HUDState(Kind::copied); }
    static HUDState nothingSelected() { return HUDState(Kind::nothingSelected); }

    Kind kind() const { return m_kind; }
    TriggerSide side() const { return m_side; }
    const QString &failureText() const { return m_text; }

    bool isRunning() const { return m_kind == Kind::ready || isJobState(); }
    bool isJobState() const { return m_kind == Kind::correcting || m_kind == Kind::translating; }

    std::optional<QString> message() const;
    QString spokenText() const;
    QString symbolName() const;
    // Seconds after which the chip hides by itself; none for the running states.
    std::optional<double> hideDelay() const;

    friend bool operator==(const HUDState &a, const HUDState &b)
    {
        if (a.m_kind != b.m_kind)
            return false;
        if (a.m_kind == Kind::failed)
            return a.m_text == b.m_text;
        if (a.m_kind == Kind::ready)
            return a.m_side == b.m_side;
        return true;
    }

private:
    explicit HUDState(Kind kind, QString text = {}, TriggerSide side = TriggerSide::right)
        : m_kind(kind), m_text(std::move(text)), m_side(side)
    {
    }

    Kind m_kind;
    QString m_text;
    TriggerSide m_side;
};
