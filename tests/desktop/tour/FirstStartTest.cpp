// The tour in the real program: a first start opens it, a screen reader reads it, the program's
// own gestures rest while it is active, and once closed it is remembered and the gestures work.
#include "SampleTexts.h"
#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/TargetWindow.h"
#include "tests/desktop/XTestKeys.h"
#include "tests/desktop/mainroad/MainRoad.h"
#include "tests/desktop/tour/AtspiTree.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QString kLine = QStringLiteral("line");
using SampleTexts::kCorrected;
using SampleTexts::kMisspelt;
const QString kTitle = QStringLiteral("Welcome to Tovrik");

std::unique_ptr<AtspiTree> tourOf(MainRoad &road)
{
    std::unique_ptr<AtspiTree> tree;
    waitUntil([&] {
        tree = AtspiTree::forProcess(road.programPid());
        return tree && tree->has(QString(), kTitle);
    });
    if (tree && !tree->has(QString(), kTitle)) {
        for (const AtspiNode &node : tree->nodes())
            qWarning() << node.role << node.name;
    }
    if (!tree)
        qWarning() << "the registry does not list the program";
    return tree && tree->has(QString(), kTitle) ? std::move(tree) : nullptr;
}

// What a screen reader would stop on that says nothing: a leaf with no name. Decorations (symbols,
// the step dots, the caption, the artwork) are hidden, so none should be on screen.
QStringList unnamedLeaves(const AtspiTree &tree)
{
    QStringList found;
    for (const AtspiNode &node : tree.nodes()) {
        if (node.children == 0 && node.name.isEmpty())
            found << node.role;
    }
    return found;
}

QString dump(const AtspiTree &tree)
{
    QString out;
    for (const AtspiNode &node : tree.nodes())
        out += node.role + QStringLiteral(" '") + node.name + QStringLiteral("' ") + node.description +
               QLatin1Char('\n');
    return out;
}

TEST(TourFirstStart, OpensTheTourRestsTheGesturesAndIsRememberedOnceClosed)
{
    XTestKeys keys;
    ASSERT_TRUE(keys.ok());
    QString error;
    auto target = TargetWindow::launch(TargetWindow::Toolkit::Qt, &error);
    ASSERT_TRUE(target) << error.toStdString();
    ASSERT_TRUE(target->setText(kLine, kMisspelt));

    MainRoad::Options options;
    options.firstStart = true;
    auto road = MainRoad::start(options, &error);
    ASSERT_TRUE(road) << error.toStdString();

    // A first start opens the tour; a screen reader finds its window, heading, rows and buttons.
    auto tour = tourOf(*road);
    ASSERT_TRUE(tour) << "no tour window: " << road->programLog().toStdString();
    EXPECT_TRUE(tour->has(QString(), kTitle)) << dump(*tour).toStdString();
    EXPECT_TRUE(tour->has(QString(), QStringLiteral("Double-tap right Shift: correct spelling and grammar")))
        << dump(*tour).toStdString();
    EXPECT_TRUE(tour->has(QStringLiteral("push button"), QStringLiteral("Skip Tour")));
    EXPECT_TRUE(tour->has(QStringLiteral("push button"), QStringLiteral("Continue")));
    // A window named by its title; the artwork is hidden.
    EXPECT_TRUE(tour->has(QStringLiteral("frame"), kTitle)) << dump(*tour).toStdString();
    EXPECT_EQ(unnamedLeaves(*tour), QStringList()) << dump(*tour).toStdString();

    // The first practice step, read as a screen reader reads it.
    ASSERT_TRUE(tour->press(QStringLiteral("push button"), QStringLiteral("Continue")));
    ASSERT_TRUE(waitUntil([&] { return tour->has(QString(), QStringLiteral("Practice text, selected")); }))
        << dump(*tour).toStdString();
    // The practice text is read as a label's text is, not as a description; the step dots, the
    // symbols and the caption under the drawing are hidden.
    EXPECT_EQ(tour->descriptionOf(QStringLiteral("Practice text, selected")).toStdString(), "");
    EXPECT_EQ(unnamedLeaves(*tour), QStringList()) << dump(*tour).toStdString();
    EXPECT_EQ(
        tour->textOf(QStringLiteral("Practice text, selected")).toStdString(),
        "hi jorvel, i think their is a probleme with the invoice, can you check it and tell me asap so i can "
        "organize the payment");
    EXPECT_EQ(tour->descriptionOf(QStringLiteral("Keyboard drawing")).toStdString(), "right Shift is marked");
    EXPECT_EQ(tour->descriptionOf(QStringLiteral("Continue")).toStdString(),
              "Double-tap the right Shift first.");

    // The tour window is active: a double tap goes to the tour, not to the target's selection.
    ASSERT_TRUE(target->select(kLine, 0, int(kMisspelt.size())));
    const int before = road->rewriteRequests();
    Hands::doubleTap(keys, Hands::rightShift);
    ASSERT_TRUE(waitUntil([&] {
        return tour->has(QString(),
                         QStringLiteral("Corrected. Spelling, grammar and punctuation are fixed."));
    })) << dump(*tour).toStdString();
    EXPECT_EQ(
        tour->textOf(QStringLiteral("Practice text, selected")).toStdString(),
        "Hi Jorvel, I think there is a problem with the invoice. Can you check it and tell me ASAP so I can "
        "organize the payment?");
    EXPECT_EQ(road->rewriteRequests(), before) << "the practice sent text to the server";
    EXPECT_EQ(target->field(kLine).text, kMisspelt);

    // Skip to the end and finish: the tour is remembered.
    ASSERT_TRUE(tour->press(QStringLiteral("push button"), QStringLiteral("Continue")));
    ASSERT_TRUE(
        waitUntil([&] { return tour->press(QStringLiteral("push button"), QStringLiteral("Skip Tour")); }));
    ASSERT_TRUE(waitUntil([&] { return tour->has(QString(), QStringLiteral("Allow Accessibility")); }))
        << dump(*tour).toStdString();
    EXPECT_TRUE(tour->has(QString(), QStringLiteral("Allowed")));
    ASSERT_TRUE(tour->press(QStringLiteral("push button"), QStringLiteral("Continue")));
    ASSERT_TRUE(waitUntil([&] { return tour->has(QString(), QStringLiteral("That's the tour")); }))
        << dump(*tour).toStdString();
    ASSERT_TRUE(tour->press(QStringLiteral("push button"), QStringLiteral("Finish")));
    ASSERT_TRUE(waitUntil([&] { return !tour->has(QString(), kTitle); }));
    ASSERT_TRUE(road->waitForLog(QStringLiteral("welcome tour closed")));

    // With the tour gone, a double tap in the target corrects as usual.
    ASSERT_TRUE(target->activate());
    ASSERT_TRUE(target->focus(kLine));
    ASSERT_TRUE(target->select(kLine, 0, int(kMisspelt.size())));
    const qsizetype mark = road->programLog().size();
    Hands::doubleTap(keys, Hands::rightShift);
    EXPECT_EQ(road->waitForOutcome(mark).toStdString(), "Done");
    EXPECT_TRUE(waitUntil([&]() -> bool { return target->field(kLine).text == kCorrected; }));

    // The next start does not open the tour.
    ASSERT_TRUE(road->restartProgram(&error)) << error.toStdString();
    EXPECT_FALSE(road->waitForLog(QStringLiteral("welcome tour shown"), 0, 3000));
    auto second = AtspiTree::forProcess(road->programPid());
    EXPECT_TRUE(!second || !second->has(QString(), kTitle));
}

} // namespace
