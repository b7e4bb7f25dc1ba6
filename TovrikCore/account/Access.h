#pragma once

#include <QString>

#include <optional>

// The access level the server reports for an account; sent and compared as the case names.
enum class Access { waitlist, tester, admin, user };

// Exact, case-sensitive match with one of the four names; anything else is no level.
std::optional<Access> accessFromName(const QString &name);
QString accessName(Access access);
