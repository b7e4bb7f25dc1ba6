// The focused field of a real window is the one that has the focus now: after the focus moves to
// another field of the same window and back, each look finds the field the user is in, not the
// one found before.
#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/TargetWindow.h"

#include "Tovrik/desktop/x11/AtspiAccessibility.h"

#include <gtest/gtest.h>

namespace {

class FocusedField : public ::testing::TestWithParam<TargetWindow::Toolkit>
{
};

TEST_P(FocusedField, FollowsTheFocusFromFieldToField)
{
    if (qEnvironmentVariableIsEmpty("TOVRIK_DESKTOP_SESSION"))
        GTEST_SKIP() << "needs the desktop session";
    QString error;
    auto target = TargetWindow::launch(GetParam(), &error);
    ASSERT_TRUE(target) << error.toStdString();
    ASSERT_TRUE(target->activate());
    ASSERT_TRUE(target->setText(QStringLiteral("line"), QStringLiteral("the one-line field")));
    AtspiAccessibility accessibility;
    for (const QString name : {QStringLiteral("line"), QStringLiteral("notes"), QStringLiteral("line")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(target->focus(name));
        ASSERT_TRUE(waitUntil([&] { return target->field(name).focused; }));
        const QString expected = target->field(name).text;
        // The application may tell the accessibility bus of the new focus a moment after the
        // window system has it.
        QString found;
        EXPECT_TRUE(waitUntil(
            [&] {
                const ElementRef element = accessibility.focusedElement(qint32(target->pid()));
                found = element ? element->text().value_or(QString()) : QString();
                return found == expected;
            },
            8000))
            << "found \"" << found.toStdString() << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Real, FocusedField,
                         ::testing::Values(TargetWindow::Toolkit::Qt, TargetWindow::Toolkit::Gtk),
                         [](const auto &info) {
                             return std::string(info.param == TargetWindow::Toolkit::Qt ? "Qt" : "GTK");
                         });

} // namespace
