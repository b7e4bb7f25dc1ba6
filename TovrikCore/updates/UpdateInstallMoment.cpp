/*
 * A busy program or an open window vetoes first, so even an away moment has to wait.
 */
#include "TovrikCore/updates/UpdateInstallMoment.h"

bool UpdateInstallMoment::shouldInstall(bool isBusy, bool hasOpenWindow) const
{
    if (isBusy || hasOpenWindow)
        return false;
    if (isAway())
        return true;
    // A NaN idle value compares false here, so it never installs.
    return std::get<Tick>(m_value).idle >= idleThreshold;
}

bool operator==(const UpdateInstallMoment &a, const UpdateInstallMoment &b)
{
    // Past this check both hold a Tick, so std::get cannot throw; two NaN ticks compare unequal.
    if (a.isAway() || b.isAway())
        return a.isAway() && b.isAway();
    return std::get<UpdateInstallMoment::Tick>(a.m_value).idle ==
           std::get<UpdateInstallMoment::Tick>(b.m_value).idle;
}
