#include "tests/desktop/tour/AtspiTree.h"

#include <atspi/atspi.h>

#include <functional>

namespace {

QString take(gchar *text)
{
    const QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

void clear(GError *&error)
{
    if (error)
        g_error_free(error);
    error = nullptr;
}

// Visits every showing element below `root`; stops when `visit` returns true.
bool walk(AtspiAccessible *root, const std::function<bool(AtspiAccessible *, const AtspiNode &)> &visit,
          int depth = 0)
{
    if (depth > 40)
        return false;
    GError *error = nullptr;
    const int count = atspi_accessible_get_child_count(root, &error);
    clear(error);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(root, i, &error);
        clear(error);
        if (!child)
            continue;
        AtspiNode node;
        node.role = take(atspi_accessible_get_role_name(child, &error));
        clear(error);
        node.name = take(atspi_accessible_get_name(child, &error));
        clear(error);
        node.description = take(atspi_accessible_get_description(child, &error));
        clear(error);
        node.children = atspi_accessible_get_child_count(child, &error);
        clear(error);
        if (AtspiStateSet *states = atspi_accessible_get_state_set(child)) {
            node.enabled = atspi_state_set_contains(states, ATSPI_STATE_ENABLED);
            node.showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
            g_object_unref(states);
        }
        const bool stop =
            (node.showing && visit(child, node)) || (node.showing && walk(child, visit, depth + 1));
        g_object_unref(child);
        if (stop)
            return true;
    }
    return false;
}

} // namespace

std::unique_ptr<AtspiTree> AtspiTree::forProcess(qint64 pid)
{
    atspi_init();
    AtspiAccessible *desktop = atspi_get_desktop(0);
    if (!desktop)
        return nullptr;
    GError *error = nullptr;
    const int count = atspi_accessible_get_child_count(desktop, &error);
    clear(error);
    std::unique_ptr<AtspiTree> found;
    for (int i = 0; i < count && !found; ++i) {
        AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, &error);
        clear(error);
        if (!app)
            continue;
        const guint appPid = atspi_accessible_get_process_id(app, &error);
        clear(error);
        if (qint64(appPid) == pid)
            found.reset(new AtspiTree(app));
        else
            g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

AtspiTree::~AtspiTree()
{
    g_object_unref(m_application);
}

QList<AtspiNode> AtspiTree::nodes() const
{
    QList<AtspiNode> all;
    walk(m_application, [&all](AtspiAccessible *, const AtspiNode &node) {
        all.append(node);
        return false;
    });
    return all;
}

bool AtspiTree::has(const QString &role, const QString &name) const
{
    return walk(m_application, [&](AtspiAccessible *, const AtspiNode &node) {
        return (role.isEmpty() || node.role == role) && node.name == name;
    });
}

QString AtspiTree::descriptionOf(const QString &name) const
{
    QString description;
    walk(m_application, [&](AtspiAccessible *, const AtspiNode &node) {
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
    walk(m_application, [&](AtspiAccessible *element, const AtspiNode &node) {
        if (node.name != name)
            return false;
        if (AtspiText *iface = atspi_accessible_get_text_iface(element)) {
            GError *error = nullptr;
            text = take(atspi_text_get_text(iface, 0, -1, &error));
            clear(error);
            g_object_unref(iface);
        }
        return true;
    });
    return text;
}

bool AtspiTree::press(const QString &role, const QString &name) const
{
    bool pressed = false;
    walk(m_application, [&](AtspiAccessible *element, const AtspiNode &node) {
        if ((!role.isEmpty() && node.role != role) || node.name != name || !node.enabled)
            return false;
        AtspiAction *action = atspi_accessible_get_action_iface(element);
        if (!action)
            return false;
        GError *error = nullptr;
        pressed = atspi_action_do_action(action, 0, &error);
        clear(error);
        g_object_unref(action);
        return true;
    });
    return pressed;
}

bool AtspiTree::act(const QString &role, const QString &name, const QString &actionName) const
{
    bool done = false;
    walk(m_application, [&](AtspiAccessible *element, const AtspiNode &node) {
        if (node.role != role || node.name != name)
            return false;
        AtspiAction *action = atspi_accessible_get_action_iface(element);
        if (!action)
            return false;
        GError *error = nullptr;
        const int count = atspi_action_get_n_actions(action, &error);
        clear(error);
        for (int i = 0; i < count && !done; ++i) {
            if (take(atspi_action_get_action_name(action, i, &error)) == actionName)
                done = atspi_action_do_action(action, i, &error);
            clear(error);
        }
        g_object_unref(action);
        return true;
    });
    return done;
}
