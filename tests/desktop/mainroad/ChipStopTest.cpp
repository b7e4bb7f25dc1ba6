// A screen-reader user stops a running job as Orca offers it, through the chip's "Stop" action:
// the real program, a stand-in server that never answers, a Qt field, and AT-SPI from this process.
#include "Desk.h"
#include "SampleTexts.h"

#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/tour/AtspiTree.h"

#include "Tovrik/desktop/x11/GLibHandles.h"

#include <gtest/gtest.h>

#include <atspi/atspi.h>

namespace {

const char *const kNameChange = "object:property-change:accessible-name";

// The names objects take while the test runs, as a screen reader hears them change.
class NamesHeard
{
public:
    NamesHeard()
    {
        atspi_init();
        m_listener.reset(atspi_event_listener_new(&NamesHeard::heard, this, nullptr));
        atspi_event_listener_register(m_listener.get(), kNameChange, nullptr);
    }
    ~NamesHeard() { atspi_event_listener_deregister(m_listener.get(), kNameChange, nullptr); }
    QStringList names;

private:
    static void heard(AtspiEvent *event, void *self)
    {
        // Qt's bridge sends the object along rather than its new name: the name is asked of it
        // while the event is fresh.
        GErrorSlot error;
        if (const GText name(event->source ? atspi_accessible_get_name(event->source, error.out()) : nullptr);
            name)
            static_cast<NamesHeard *>(self)->names << QString::fromUtf8(name.get());
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }
    GRef<AtspiEventListener> m_listener;
};

TEST(ChipStop, ScreenReaderStopsARunningJobThroughTheChipsAction)
{
    const QString field = QStringLiteral("line");
    MainRoad::Options options;
    options.serverArguments << QStringLiteral("--fault") << QStringLiteral("stall")
                            << QStringLiteral("--stall-seconds") << QStringLiteral("120");
    auto desk = Desk::setUp(TargetWindow::Toolkit::Qt, SampleTexts::kMisspelt, options, field);
    // Nothing below means anything without the whole desk.
    ASSERT_TRUE(desk && !HasFailure());
    TargetWindow *target = desk->target.get();
    MainRoad *road = desk->road.get();

    NamesHeard heard;
    Hands::doubleTap(desk->keys, Hands::rightShift);
    ASSERT_TRUE(road->waitForLog(QStringLiteral("chip: Correcting")));

    // The chip is one notification named by what it does; its action comes once the job can stop.
    std::unique_ptr<AtspiTree> tree;
    const QString notification = QStringLiteral("notification");
    const QString correcting = QStringLiteral("Correcting");
    EXPECT_TRUE(waitUntil([&] {
        tree = AtspiTree::forProcess(road->programPid());
        return tree && tree->has(notification, correcting);
    })) << "no notification named Correcting";
    ASSERT_TRUE(tree);
    EXPECT_TRUE(waitUntil([&] { return road->rewriteRequests() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return tree->act(notification, correcting, QStringLiteral("Stop")); }))
        << "the chip offers no Stop action";

    EXPECT_TRUE(road->waitForLog(QStringLiteral("job stopped from its chip")));
    EXPECT_TRUE(waitUntil([&] { return heard.names.contains(QStringLiteral("Stopped")); }))
        << "names heard: " << heard.names.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(target->field(field).text.toStdString(), SampleTexts::kMisspelt.toStdString());
    EXPECT_TRUE(target->field(field).focused);
    EXPECT_EQ(road->rewriteRequests(), 1);
}

} // namespace
