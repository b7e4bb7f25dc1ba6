/*
 * Finds a process among the desktop's accessible applications and answers questions about its
 * elements by walking them. Every query goes through walk() with a visitor that picks the element
 * and says when to stop. Nothing is cached between queries, so one tree can be polled while the
 * program changes its window. Elements that are not showing are left out together with all that
 * lies below them.
 */
#include "tests/desktop/tour/AtspiTree.h"

#include "Tovrik/desktop/x11/GLibHandles.h"

#include <atspi/atspi.h>

#include <functional>

namespace {

// Takes ownership of the string, as AT-SPI hands over a copy to be freed; null becomes an empty
// QString.
QString take(gchar *text)
{
    const GText owned(text);
    return owned ? QString::fromUtf8(owned.get()) : QString();
}

// Visits every showing element below `root`; stops when `visit` returns true.
bool walk(AtspiAccessible *root, const std::function<bool(AtspiAccessible *, const AtspiNode &)> &visit,
          int depth = 0)
{
    // Bounds the recursion should a tree be very deep or loop back on itself. The root's children
    // are read at depth 0, so elements down to 41 levels below the root are visited.
    if (depth > 40)
        return false;
    GErrorSlot error;
    const int count = atspi_accessible_get_child_count(root, error.out());
    for (int i = 0; i < count; ++i) {
        const GRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(root, i, error.out()));
        // The other process keeps running, so a child may be gone since the count was read.
        if (!child)
            continue;
        AtspiNode node;
        node.role = take(atspi_accessible_get_role_name(child.get(), error.out()));
        node.name = take(atspi_accessible_get_name(child.get(), error.out()));
        node.description = take(atspi_accessible_get_description(child.get(), error.out()));
        node.children = atspi_accessible_get_child_count(child.get(), error.out());
        // Without a state set the node keeps its defaults, enabled and showing, and is still
        // visited.
        if (const GRef<AtspiStateSet> states(atspi_accessible_get_state_set(child.get())); states) {
            node.enabled = atspi_state_set_contains(states.get(), ATSPI_STATE_ENABLED);
            node.showing = atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING);
        }
        // The parent is visited before its children, so "first" means first in depth-first order.
        // A true from any level ends the whole walk.
        if ((node.showing && visit(child.get(), node)) ||
            (node.showing && walk(child.get(), visit, depth + 1)))
            return true;
    }
    return false;
}

} // namespace

std::unique_ptr<AtspiTree> AtspiTree::forProcess(qint64 pid)
{
    atspi_init();
    const GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return nullptr;
    GErrorSlot error;
    const int count = atspi_accessible_get_child_count(desktop.get(), error.out());
    for (int i = 0; i < count; ++i) {
        GRef<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, error.out()));
        // The constructor is private, which rules out make_unique; the tree takes over the
        // reference to the application.
        if (app && qint64(atspi_accessible_get_process_id(app.get(), error.out())) == pid)
            return std::unique_ptr<AtspiTree>(new AtspiTree(std::move(app)));
    }
    return nullptr;
}

QList<AtspiNode> AtspiTree::nodes() const
{
    QList<AtspiNode> all;
    walk(m_application.get(), [&all](AtspiAccessible *, const AtspiNode &node) {
        all.append(node);
        return false;
    });
    return all;
}

bool AtspiTree::has(const QString &role, const QString &name) const
{
    // An empty role matches any role, but an empty name matches only an element without a name.
    return walk(m_application.get(), [&](AtspiAccessible *, const AtspiNode &node) {
        return (role.isEmpty() || node.role == role) && node.name == name;
    });
}

QString AtspiTree::descriptionOf(const QString &name) const
{
    QString description;
    walk(m_application.get(), [&](AtspiAccessible *, const AtspiNode &node) {
        if (node.name != name || node.description.isEmpty())
            return false;
        description = node.description;
        return true;
    });
    return description;
}

QString AtspiTree::textOf(const QString &name) const
{
    QString text;
    walk(m_application.get(), [&](AtspiAccessible *element, const AtspiNode &node) {
        if (node.name != name)
            return false;
        // The walk ends at the first element of this name even if it has no text interface. The
        // range 0 to -1 asks for the whole text.
        if (const GRef<AtspiText> iface(atspi_accessible_get_text_iface(element)); iface) {
            GErrorSlot error;
            text = take(atspi_text_get_text(iface.get(), 0, -1, error.out()));
        }
        return true;
    });
    return text;
}

bool AtspiTree::press(const QString &role, const QString &name) const
{
    bool pressed = false;
    walk(m_application.get(), [&](AtspiAccessible *element, const AtspiNode &node) {
        // Disabled elements, and below those without actions, are passed over and the search goes
        // on. Once an action is tried the walk ends, and its result is the answer.
        if ((!role.isEmpty() && node.role != role) || node.name != name || !node.enabled)
            return false;
        const GRef<AtspiAction> action(atspi_accessible_get_action_iface(element));
        if (!action)
            return false;
        GErrorSlot error;
        pressed = atspi_action_do_action(action.get(), 0, error.out());
        return true;
    });
    return pressed;
}

bool AtspiTree::act(const QString &role, const QString &name, const QString &actionName) const
{
    bool done = false;
    walk(m_application.get(), [&](AtspiAccessible *element, const AtspiNode &node) {
        // Unlike press(), this needs the exact role and does not look at whether the element is
        // enabled.
        if (node.role != role || node.name != name)
            return false;
        const GRef<AtspiAction> action(atspi_accessible_get_action_iface(element));
        if (!action)
            return false;
        GErrorSlot error;
        const int count = atspi_action_get_n_actions(action.get(), error.out());
        for (int i = 0; i < count && !done; ++i) {
            if (take(atspi_action_get_action_name(action.get(), i, error.out())) == actionName)
                done = atspi_action_do_action(action.get(), i, error.out());
        }
        return true;
    });
    return done;
}
