#include "Tovrik/desktop/Appearance.h"

#include <QtGlobal>

namespace {

// A variable that is set decides; otherwise the desktop does.
bool overridden(const char *variable, bool desktop)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok ? value == 1 : desktop;
}

} // namespace

Appearance &Appearance::current()
{
    static Appearance *appearance = new Appearance; // lives as long as the process
    return *appearance;
}

bool Appearance::reducesMotion() const
{
    return overridden("TOVRIK_REDUCE_MOTION", m_desktop.reduceMotion);
}

bool Appearance::increasesContrast() const
{
    return overridden("TOVRIK_INCREASE_CONTRAST", m_desktop.increasedContrast);
}

void Appearance::setDesktop(const Desktop &desktop)
{
    if (desktop == m_desktop)
        return;
    m_desktop = desktop;
    emit changed();
}
