// The focused field of a real window is the one that has the focus now: after the focus moves to
// another field of the same window and back, each look finds the field the user is in, not the
// one found before.
#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/TargetWindow.h"

#include "Tovrik/desktop/x11/AtspiAccessibility.h"

#include <gtest/gtest.h>

namespace {

// A real target window in front, and the accessibility reader under test.
class FocusedField : public ::testing::TestWithParam<TargetWindow::Toolkit>
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TOVRIK_DESKTOP_SESSION"))
            GTEST_SKIP() << "needs the desktop session";
        QString error;
        target = TargetWindow::launch(GetParam(), &error);
        ASSERT_TRUE(target) << error.toStdString();
        ASSERT_TRUE(target->activate());
    }

    std::unique_ptr<TargetWindow> target;
    AtspiAccessibility accessibility;
};

TEST_P(FocusedField, FollowsTheFocusFromFieldToField)
{
    ASSERT_TRUE(target->setText(QStringLiteral("line"), QStringLiteral("the one-line field")));
    for (const QString &name : {QStringLiteral("line"), QStringLiteral("notes"), QStringLiteral("line")}) {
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

// A field's containers, walked once per element and kept: it is the application's own text (no web
// document above it), and the last container is its window, which holds the field. Asked again,
// the same containers come back.
TEST_P(FocusedField, ItsContainersEndAtTheWindowThatHoldsIt)
{
    for (const QString &name : {QStringLiteral("line"), QStringLiteral("notes")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(target->setText(name, QStringLiteral("text of ") + name));
        ASSERT_TRUE(target->focus(name));
        ElementRef element;
        ASSERT_TRUE(waitUntil(
            [&] {
                element = accessibility.focusedElement(qint32(target->pid()));
                return element && element->text() == QStringLiteral("text of ") + name;
            },
            8000));
        EXPECT_TRUE(element->isNativeText());
        const auto field = element->frame();
        ASSERT_TRUE(field);
        const std::vector<ElementRef> containers = element->clips();
        ASSERT_FALSE(containers.empty());
        const auto window = containers.back()->frame();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->contains(*field)) << "window " << window->x() << "," << window->y() << " "
                                              << window->width() << "x" << window->height();
        EXPECT_GT(window->width() * window->height(), field->width() * field->height());
        const std::vector<ElementRef> again = element->clips();
        ASSERT_EQ(again.size(), containers.size());
        for (size_t i = 0; i < again.size(); ++i)
            EXPECT_TRUE(again[i]->sameElement(*containers[i]));
    }
}

INSTANTIATE_TEST_SUITE_P(Real, FocusedField,
                         ::testing::Values(TargetWindow::Toolkit::Qt, TargetWindow::Toolkit::Gtk),
                         [](const auto &info) {
                             return std::string(info.param == TargetWindow::Toolkit::Qt ? "Qt" : "GTK");
                         });

} // namespace
