#include "TovrikCore/runtime/SignalWait.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QObject>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Notes each outcome of waiting for the object's next name change; `held` lives as long as the
// frame does, so a test sees the frame freed.
QCoro::Task<> noteNextRename(QObject *object, std::vector<bool> &outcomes, std::shared_ptr<int> held)
{
    outcomes.push_back(co_await nextSignal(object, &QObject::objectNameChanged));
}

TEST(NextSignal, ResumesFromTheEventLoopAfterTheSignal)
{
    QObject object;
    std::vector<bool> outcomes;
    auto held = std::make_shared<int>(0);
    noteNextRename(&object, outcomes, held);
    object.setObjectName(QStringLiteral("a"));
    EXPECT_TRUE(outcomes.empty()) << "the emitting code must finish before the waiter runs";
    QCoreApplication::processEvents();
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_EQ(held.use_count(), 1) << "the frame has ended";

    object.setObjectName(QStringLiteral("b")); // nobody waits any more
    QCoreApplication::processEvents();
    EXPECT_EQ(outcomes, std::vector<bool>{true});
}

// The object's end resumes a waiter at once with false, whether the signal had not come or had come
// with its resumption still queued; the queued resumption then finds nothing to resume.
TEST(NextSignal, TheObjectsEndResumesTheWaiterWithFalseAndFreesItsFrame)
{
    for (const bool signalledFirst : {false, true}) {
        SCOPED_TRACE(signalledFirst ? "signalled, not yet resumed" : "not signalled");
        std::vector<bool> outcomes;
        auto held = std::make_shared<int>(0);
        auto object = std::make_unique<QObject>();
        noteNextRename(object.get(), outcomes, held);
        if (signalledFirst)
            object->setObjectName(QStringLiteral("a"));
        EXPECT_TRUE(outcomes.empty());
        object.reset();
        EXPECT_EQ(outcomes, std::vector<bool>{false});
        EXPECT_EQ(held.use_count(), 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(outcomes, std::vector<bool>{false});
    }
}

TEST(NextSignal, WithoutAnObjectThereIsNothingToWaitFor)
{
    std::vector<bool> outcomes;
    noteNextRename(nullptr, outcomes, nullptr);
    EXPECT_EQ(outcomes, std::vector<bool>{false});
}

} // namespace
