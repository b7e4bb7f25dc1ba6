/*
 * Turns access levels into their names and back.
 */
#include "TovrikCore/account/Access.h"

std::optional<Access> accessFromName(const QString &name)
{
    // Searches through accessName(), so each name is spelled once; a level missing from this list
    // would never be recognised.
    for (Access access : {Access::waitlist, Access::tester, Access::admin, Access::user}) {
        if (name == accessName(access))
            return access;
    }
    return std::nullopt;
}

QString accessName(Access access)
{
    switch (access) {
    case Access::waitlist:
        return QStringLiteral("waitlist");
    case Access::tester:
        return QStringLiteral("tester");
    case Access::admin:
        return QStringLiteral("admin");
    case Access::user:
        return QStringLiteral("user");
    }
    // Reached only by a value outside the enum.
    return {};
}
