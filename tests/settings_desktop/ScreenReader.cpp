#include "ScreenReader.h"

#include <atspi/atspi.h>

namespace {

QString take(gchar *text)
{
    const QString result = QString::fromUtf8(text ? text : "");
    g_free(text);
    return result;
}

bool hasState(AtspiAccessible *accessible, AtspiStateType type)
{
    AtspiStateSet *states = atspi_accessible_get_state_set(accessible);
    const bool result = states && atspi_state_set_contains(states, type);
    if (states)
        g_object_unref(states);
    return result;
}

// Visits the elements on screen, depth first, until `visit` says stop; false once stopped.
bool walk(const Element &root, const std::function<bool(const Element &)> &visit)
{
    for (const Element &child : root.children()) {
        if (!child.isShowing())
            continue;
        if (!visit(child) || !walk(child, visit))
            return false;
    }
    return true;
}

} // namespace

Element::Element(AtspiAccessible *accessible) : m_accessible(accessible) {}

Element::Element(const Element &other) : m_accessible(other.m_accessible)
{
    if (m_accessible)
        g_object_ref(m_accessible);
}

Element &Element::operator=(const Element &other)
{
    if (this != &other) {
        if (other.m_accessible)
            g_object_ref(other.m_accessible);
        if (m_accessible)
            g_object_unref(m_accessible);
        m_accessible = other.m_accessible;
    }
    return *this;
}

Element::~Element()
{
    if (m_accessible)
        g_object_unref(m_accessible);
}

QString Element::name() const
{
    return m_accessible ? take(atspi_accessible_get_name(m_accessible, nullptr)) : QString();
}

QString Element::description() const
{
    return m_accessible ? take(atspi_accessible_get_description(m_accessible, nullptr)) : QString();
}

QString Element::roleName() const
{
    return m_accessible ? take(atspi_accessible_get_role_name(m_accessible, nullptr)) : QString();
}

QString Element::labelledBy() const
{
    if (!m_accessible)
        return {};
    QString label;
    GArray *relations = atspi_accessible_get_relation_set(m_accessible, nullptr);
    for (guint i = 0; relations && i < relations->len && label.isEmpty(); ++i) {
        AtspiRelation *relation = g_array_index(relations, AtspiRelation *, i);
        if (atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY &&
            atspi_relation_get_n_targets(relation) > 0) {
            AtspiAccessible *target = atspi_relation_get_target(relation, 0);
            label = take(atspi_accessible_get_name(target, nullptr));
            g_object_unref(target);
        }
    }
    if (relations) {
        for (guint i = 0; i < relations->len; ++i)
            g_object_unref(g_array_index(relations, AtspiRelation *, i));
        g_array_free(relations, TRUE);
    }
    return label;
}

bool Element::isChecked() const
{
    return m_accessible && hasState(m_accessible, ATSPI_STATE_CHECKED);
}

bool Element::isEnabled() const
{
    return m_accessible && hasState(m_accessible, ATSPI_STATE_ENABLED);
}

bool Element::isShowing() const
{
    return m_accessible && hasState(m_accessible, ATSPI_STATE_SHOWING) &&
           !hasState(m_accessible, ATSPI_STATE_INVALID);
}

bool Element::isFocused() const
{
    return m_accessible && hasState(m_accessible, ATSPI_STATE_FOCUSED);
}

bool Element::isSelected() const
{
    return m_accessible && hasState(m_accessible, ATSPI_STATE_SELECTED);
}

QRect Element::extents() const
{
    AtspiComponent *component = m_accessible ? atspi_accessible_get_component_iface(m_accessible) : nullptr;
    if (!component)
        return {};
    AtspiRect *rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
    g_object_unref(component);
    if (!rect)
        return {};
    const QRect result(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    return result;
}

bool Element::setText(const QString &text) const
{
    AtspiEditableText *editable =
        m_accessible ? atspi_accessible_get_editable_text_iface(m_accessible) : nullptr;
    if (!editable)
        return false;
    const bool done = atspi_editable_text_set_text_contents(editable, text.toUtf8().constData(), nullptr);
    g_object_unref(editable);
    return done;
}

QList<Element> Element::children() const
{
    QList<Element> result;
    if (!m_accessible)
        return result;
    const gint count = atspi_accessible_get_child_count(m_accessible, nullptr);
    for (gint i = 0; i < count; ++i) {
        if (AtspiAccessible *child = atspi_accessible_get_child_at_index(m_accessible, i, nullptr))
            result << Element(child);
    }
    return result;
}

bool Element::act() const
{
    if (!m_accessible)
        return false;
    AtspiAction *action = atspi_accessible_get_action_iface(m_accessible);
    if (!action)
        return false;
    const bool done =
        atspi_action_get_n_actions(action, nullptr) > 0 && atspi_action_do_action(action, 0, nullptr);
    g_object_unref(action);
    return done;
}

bool Element::focus() const
{
    if (!m_accessible)
        return false;
    AtspiComponent *component = atspi_accessible_get_component_iface(m_accessible);
    if (!component)
        return false;
    const bool done = atspi_component_grab_focus(component, nullptr);
    g_object_unref(component);
    return done;
}

Element ScreenReader::application(qint64 pid)
{
    static const bool initialised = atspi_init() >= 0;
    Q_UNUSED(initialised);
    AtspiAccessible *desktop = atspi_get_desktop(0);
    Element found;
    const gint count = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < count && !found; ++i) {
        AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app)
            continue;
        if (qint64(atspi_accessible_get_process_id(app, nullptr)) == pid)
            found = Element(app);
        else
            g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

Element ScreenReader::find(const Element &root, const std::function<bool(const Element &)> &match)
{
    Element found;
    walk(root, [&](const Element &element) {
        if (match(element)) {
            found = element;
            return false;
        }
        return true;
    });
    return found;
}

QList<Element> ScreenReader::findAll(const Element &root, const std::function<bool(const Element &)> &match)
{
    QList<Element> found;
    walk(root, [&](const Element &element) {
        if (match(element))
            found << element;
        return true;
    });
    return found;
}

Element ScreenReader::named(const Element &root, const QString &name, const QString &role)
{
    return find(root, [&](const Element &element) {
        return element.name() == name && (role.isEmpty() || element.roleName() == role);
    });
}

QStringList ScreenReader::names(const Element &root)
{
    QStringList all;
    walk(root, [&](const Element &element) {
        all << element.roleName() + ": " + element.name() +
                   (element.description().isEmpty() ? QString() : " = " + element.description());
        return true;
    });
    return all;
}
