// Chromium's address bar as the program looks for the focused field: Chromium leaves a focused state
// on page documents as well, and the field must still be the address bar the user types in.
#include "Apps.h"

#include "tests/desktop/DesktopWait.h"

#include "Tovrik/desktop/x11/AtspiAccessibility.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ChromiumAddressBar, IsTheFocusedFieldWhilePageDocumentsSayFocusedToo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    QString error;
    auto app = App::start(QStringLiteral("/usr/bin/chromium"),
                          {QStringLiteral("--no-sandbox"), QStringLiteral("--no-first-run"),
                           QStringLiteral("--no-default-browser-check"), QStringLiteral("--disable-gpu"),
                           QStringLiteral("--password-store=basic"),
                           QStringLiteral("--force-renderer-accessibility"),
                           QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("chromium")),
                           QStringLiteral("--new-window"),
                           QStringLiteral("data:text/html,<title>tovrik-page</title><p>page</p>")},
                          QStringLiteral("tovrik-page"), &error, environment);
    ASSERT_TRUE(app) << error.toStdString();
    ASSERT_TRUE(app->activate());
    const QString window = QString::number(app->window());
    ASSERT_TRUE(
        xdotool({QStringLiteral("key"), QStringLiteral("--window"), window, QStringLiteral("ctrl+l")}));
    ASSERT_TRUE(
        xdotool({QStringLiteral("type"), QStringLiteral("--window"), window, QStringLiteral("recieve")}));

    // The browser process behind the window, as the program takes it from the window.
    const std::optional<QString> windowPid = xdotool({QStringLiteral("getwindowpid"), window});
    ASSERT_TRUE(windowPid);
    const qint32 pid = windowPid->trimmed().toInt();
    ASSERT_GT(pid, 0);

    AtspiAccessibility accessibility;
    ElementRef field;
    std::optional<QString> text;
    EXPECT_TRUE(waitUntil(
        [&] {
            field = accessibility.focusedElement(pid);
            text = field ? field->text() : std::nullopt;
            return text && text->startsWith(QStringLiteral("recieve"));
        },
        30000))
        << (field ? field->roleName().toStdString() : "no focused element") << " "
        << text.value_or(QStringLiteral("(no text)")).toStdString();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->roleName().toStdString(), "entry");
    EXPECT_EQ(field->editable(), Editable::yes);
}
