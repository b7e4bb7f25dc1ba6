#pragma once

#include "server/account/AccountDirectory.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

// An account directory over a SQLite file of its own, removed with it; passwords are hashed at a
// low cost so that tests sign in quickly.
struct TemporaryAccounts
{
    explicit TemporaryAccounts(const std::vector<AccountDirectory::User> &users,
                               AccountDirectory::Settings settings = cheap())
    {
        auto opened = AccountStore::open(DatabaseLocation::sqlite(folder.filePath("accounts.sqlite")));
        if (!opened) {
            std::fprintf(stderr, "cannot open a test account store: %s\n", qPrintable(opened.error()));
            std::abort();
        }
        store = *opened;
        directory = std::make_shared<AccountDirectory>(store, std::move(settings));
        directory->seed(users);
    }

    static AccountDirectory::Settings cheap()
    {
        AccountDirectory::Settings settings;
        settings.passwordIterations = 1000;
        return settings;
    }

    QTemporaryDir folder;
    std::shared_ptr<AccountStore> store;
    std::shared_ptr<AccountDirectory> directory;
};
