// The updates owner without an updater framework: what the menu reads of a build with a feed and
// one without.
#include "Tovrik/shell/Updates.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(Updates, IsAvailableOnlyWithAFeedGivenAsText)
{
    const struct
    {
        const char *name;
        InfoDictionary info;
        bool available;
    } cases[] = {
        {"no feed", {}, false},
        {"an empty feed", {{QStringLiteral("TovrikFeedURL"), QString()}}, false},
        {"a feed that is no text", {{QStringLiteral("TovrikFeedURL"), 42}}, false},
        {"a feed",
         {{QStringLiteral("TovrikFeedURL"), QStringLiteral("https://example.org/appcast.xml")}},
         true},
    };
    for (const auto &c : cases) {
        Updates updates(c.info);
        EXPECT_EQ(updates.isAvailable(), c.available) << c.name;
        EXPECT_FALSE(updates.updaterCanCheck()) << c.name;
        EXPECT_FALSE(updates.isUpdateReady()) << c.name;
        updates.checkForUpdates(); // nothing to ask: no crash, no change
        EXPECT_FALSE(updates.isUpdateReady()) << c.name;
    }
}

} // namespace
