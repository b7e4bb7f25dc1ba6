// Feeds arbitrary bytes as the users file. None may crash; every user read has an e-mail
// address, a password and a known access level.
// fuzz-links: TovrikServerLib
#include "server/account/AccountDirectory.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto users =
        AccountDirectory::parseUsers(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!users)
        return 0;
    for (const AccountDirectory::User &user : *users) {
        if (user.email.empty() || user.password.empty() ||
            (user.access != "waitlist" && user.access != "tester" && user.access != "admin" &&
             user.access != "user"))
            std::abort();
    }
    return 0;
}
