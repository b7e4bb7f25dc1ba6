// What a screen reader hears when a hold menu opens: the menu's name and its first entry, focused.
// Popup menus are not listed in the accessibility tree, so the test listens, as Orca does, to the
// focus events the program sends.
#include "AppRoad.h"
#include "MainRoad.h"

#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/TargetWindow.h"
#include "tests/desktop/XTestKeys.h"

#include "Tovrik/desktop/x11/GLibHandles.h"

#include <gtest/gtest.h>

#include <atspi/atspi.h>

namespace {

const char *const kFocusEvents[] = {"object:state-changed:focused", "focus:"};

// The objects of one process that gained the focus, each as "menu name > item name (role)".
class FocusHeard
{
public:
    FocusHeard()
    {
        atspi_init();
        m_listener.reset(atspi_event_listener_new(&FocusHeard::onEvent, this, nullptr));
        for (const char *type : kFocusEvents)
            atspi_event_listener_register(m_listener.get(), type, nullptr);
    }
    ~FocusHeard()
    {
        for (const char *type : kFocusEvents)
            atspi_event_listener_deregister(m_listener.get(), type, nullptr);
    }
    FocusHeard(const FocusHeard &) = delete;
    FocusHeard &operator=(const FocusHeard &) = delete;

    qint64 pid = 0;
    QStringList heard;

private:
    static QString text(gchar *given)
    {
        const GText owned(given);
        return owned ? QString::fromUtf8(owned.get()) : QString();
    }

    static void onEvent(AtspiEvent *event, void *data)
    {
        auto *self = static_cast<FocusHeard *>(data);
        const bool gained = QByteArray(event->type).startsWith("focus:") || event->detail1 == 1;
        if (gained && event->source && self->pid &&
            qint64(atspi_accessible_get_process_id(event->source, nullptr)) == self->pid) {
            // Asked while the event is fresh, as a screen reader does before it speaks.
            const QString name = text(atspi_accessible_get_name(event->source, nullptr));
            const QString role = text(atspi_accessible_get_role_name(event->source, nullptr));
            QString menu;
            if (const GRef<AtspiAccessible> parent(atspi_accessible_get_parent(event->source, nullptr));
                parent)
                menu = text(atspi_accessible_get_name(parent.get(), nullptr));
            self->heard << QStringLiteral("%1 > %2 (%3)").arg(menu, name, role);
        }
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    GRef<AtspiEventListener> m_listener;
};

TEST(HoldMenuSpeech, TheOpenedMenuSaysItsNameAndItsFirstEntry)
{
    // Listening before the program starts: Qt's bridge reads at its start which events are wanted.
    FocusHeard focus;
    const QString field = QStringLiteral("line");
    QString error;
    auto target = TargetWindow::launch(TargetWindow::Toolkit::Qt, &error);
    ASSERT_TRUE(target) << error.toStdString();
    auto road = MainRoad::start({}, &error);
    ASSERT_TRUE(road) << error.toStdString();
    focus.pid = road->programPid();
    XTestKeys keys;
    ASSERT_TRUE(keys.ok());
    ASSERT_TRUE(target->activate());
    ASSERT_TRUE(target->focus(field));
    ASSERT_TRUE(target->setText(field, AppRoad::kCorrected));
    ASSERT_TRUE(target->select(field, 0, int(AppRoad::kCorrected.size())));
    ASSERT_TRUE(waitUntil([&] { return target->field(field).focused; }));

    const qsizetype mark = road->programLog().size();
    Hands::hold(keys, Hands::rightShift, 0.6);
    ASSERT_TRUE(road->waitForLog(QStringLiteral("hold menu shown"), mark));
    const QString first = QStringLiteral("Rewrite As > Professional (menu item)");
    EXPECT_TRUE(waitUntil([&] { return focus.heard.contains(first); }))
        << "heard: " << focus.heard.join(QStringLiteral(" | ")).toStdString();

    // Escape leaves the menu, the field untouched.
    constexpr unsigned escapeKey = 9;
    keys.key(escapeKey, true);
    keys.key(escapeKey, false);
    EXPECT_TRUE(road->waitForLog(QStringLiteral("hold menu dismissed"), mark));
    EXPECT_EQ(road->rewriteRequests(), 0);
    EXPECT_EQ(target->field(field).text.toStdString(), AppRoad::kCorrected.toStdString());
}

} // namespace
