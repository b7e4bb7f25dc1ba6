/*
 * Reads another program's user interface through libatspi and acts on it. Everything starts at
 * ScreenReader::application(), which initialises the library and finds the program on the
 * accessibility desktop by process id; the searches then go down from that element through walk().
 * An Element holds one reference to a remote object and caches nothing, so each question goes to
 * the library again and the answer may change between two calls. Errors are not reported: calls
 * pass no GError, and a failure comes back as an empty string, false or an empty element.
 */
#include "ScreenReader.h"

#include <atspi/atspi.h>

namespace {

// Takes over a string that the library allocated and frees it on return. Null, which a failed call
// gives, becomes an empty string.
QString take(gchar *text)
{
    const GText owned(text);
    return QString::fromUtf8(owned ? owned.get() : "");
}

bool hasState(AtspiAccessible *accessible, AtspiStateType type)
{
    // The set is a new reference that belongs to the caller, so GRef has to drop it.
    const GRef<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    return states && atspi_state_set_contains(states.get(), type);
}

// Visits the elements on screen, depth first, until `visit` says stop; false once stopped.
bool walk(const Element &root, const std::function<bool(const Element &)> &visit)
{
    // The root itself is not visited. An element that is not showing is skipped with everything
    // below it, which is what keeps hidden tabs out of the searches.
    for (const Element &child : root.children()) {
        if (!child.isShowing())
            continue;
        // The element comes before its children. A false from either call ends the loop here and
        // in every caller above, so nothing more is fetched after a match.
        if (!visit(child) || !walk(child, visit))
            return false;
    }
    return true;
}

} // namespace

Element::Element(AtspiAccessible *accessible) : m_accessible(accessible) {}

// A copy takes a reference of its own, unlike the constructor above, which takes over the
// caller's. Each Element can then drop exactly one when it goes.
Element::Element(const Element &other) : m_accessible(GRef<AtspiAccessible>::share(other.handle())) {}

Element &Element::operator=(const Element &other)
{
    m_accessible = GRef<AtspiAccessible>::share(other.handle());
    return *this;
}

QString Element::name() const
{
    return m_accessible ? take(atspi_accessible_get_name(handle(), nullptr)) : QString();
}

QString Element::description() const
{
    return m_accessible ? take(atspi_accessible_get_description(handle(), nullptr)) : QString();
}

QString Element::roleName() const
{
    return m_accessible ? take(atspi_accessible_get_role_name(handle(), nullptr)) : QString();
}

QString Element::labelledBy() const
{
    if (!m_accessible)
        return {};
    QString label;
    // Goes through the relations until a "labelled by" one yields a name that is not empty; with
    // several such relations the first named one wins. Just the first target of a relation is
    // asked.
    const GRefArray<AtspiRelation> relations(atspi_accessible_get_relation_set(handle(), nullptr));
    for (guint i = 0; i < relations.size() && label.isEmpty(); ++i) {
        AtspiRelation *relation = relations.at(i);
        if (atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY &&
            atspi_relation_get_n_targets(relation) > 0) {
            // The target arrives as a new reference, held here while its name is read.
            const GRef<AtspiAccessible> target(atspi_relation_get_target(relation, 0));
            label = take(atspi_accessible_get_name(target.get(), nullptr));
        }
    }
    return label;
}

bool Element::isChecked() const
{
    return m_accessible && hasState(handle(), ATSPI_STATE_CHECKED);
}

bool Element::isEnabled() const
{
    return m_accessible && hasState(handle(), ATSPI_STATE_ENABLED);
}

bool Element::isShowing() const
{
    // One state set for both questions: each fetch is a round trip to the application, and every
    // walk asks it of every element.
    const GRef<AtspiStateSet> states(m_accessible ? atspi_accessible_get_state_set(handle()) : nullptr);
    // An element marked INVALID counts as not on screen even if it still says SHOWING, so walk()
    // passes it over.
    return states && atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING) &&
           !atspi_state_set_contains(states.get(), ATSPI_STATE_INVALID);
}

bool Element::isFocused() const
{
    return m_accessible && hasState(handle(), ATSPI_STATE_FOCUSED);
}

bool Element::isSelected() const
{
    return m_accessible && hasState(handle(), ATSPI_STATE_SELECTED);
}

QRect Element::extents() const
{
    const GRef<AtspiComponent> component(m_accessible ? atspi_accessible_get_component_iface(handle())
                                                      : nullptr);
    // Not every element has the component interface. Without it there is no position, and the
    // result is an empty rectangle.
    if (!component)
        return {};
    const GFreed<AtspiRect> rect(
        atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, nullptr));
    if (!rect)
        return {};
    return QRect(rect->x, rect->y, rect->width, rect->height);
}

bool Element::setText(const QString &text) const
{
    const GRef<AtspiEditableText> editable(m_accessible ? atspi_accessible_get_editable_text_iface(handle())
                                                        : nullptr);
    // False when the element is not editable, and also when the application refused the text.
    return editable &&
           atspi_editable_text_set_text_contents(editable.get(), text.toUtf8().constData(), nullptr);
}

QList<Element> Element::children() const
{
    QList<Element> result;
    if (!m_accessible)
        return result;
    // The count and the children are separate requests, and the window can change in between. A
    // child that has gone by then comes back null and is left out, so the list can be shorter than
    // the count.
    const gint count = atspi_accessible_get_child_count(handle(), nullptr);
    for (gint i = 0; i < count; ++i) {
        if (AtspiAccessible *child = atspi_accessible_get_child_at_index(handle(), i, nullptr))
            result << Element(child);
    }
    return result;
}

int Element::childCount() const
{
    return m_accessible ? atspi_accessible_get_child_count(handle(), nullptr) : 0;
}

Element Element::child(int index) const
{
    // The index goes out unchecked on purpose: a test asks for children at and past the count to
    // see how the application answers. A null answer becomes an empty Element.
    return m_accessible ? Element(atspi_accessible_get_child_at_index(handle(), index, nullptr)) : Element();
}

bool Element::act() const
{
    if (!m_accessible)
        return false;
    const GRef<AtspiAction> action(atspi_accessible_get_action_iface(handle()));
    // Action 0 is the element's default, such as the press of a button. True says that the request
    // was accepted; its effect may show later, which is why the tests wait after act().
    return action && atspi_action_get_n_actions(action.get(), nullptr) > 0 &&
           atspi_action_do_action(action.get(), 0, nullptr);
}

bool Element::focus() const
{
    if (!m_accessible)
        return false;
    const GRef<AtspiComponent> component(atspi_accessible_get_component_iface(handle()));
    // Asks the application to move its focus to this element; true is its answer, not a check that
    // the focus arrived.
    return component && atspi_component_grab_focus(component.get(), nullptr);
}

Element ScreenReader::application(qint64 pid)
{
    // A local static, so the library is initialised once, on the first call, before its first use
    // below.
    static const bool initialised = atspi_init() >= 0;
    Q_UNUSED(initialised);
    const GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
    const gint count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (gint i = 0; i < count; ++i) {
        // GRef drops each application that does not match. For the one that does, release() hands
        // the reference to the Element, which must not be counted twice.
        GRef<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (app && qint64(atspi_accessible_get_process_id(app.get(), nullptr)) == pid)
            return Element(app.release());
    }
    return {};
}

Element ScreenReader::find(const Element &root, const std::function<bool(const Element &)> &match)
{
    Element found;
    // Returning false is how the visitor stops the walk, so `found` keeps the first match in
    // depth-first order. Without a match it stays empty.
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
    // Returns true throughout, so the whole visible tree is read: slower than find(), with a
    // request or more for each element.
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
        // The name must match in full. An empty role accepts any role, and the role is fetched
        // only for elements whose name already fits, which saves requests.
        return element.name() == name && (role.isEmpty() || element.roleName() == role);
    });
}

QStringList ScreenReader::names(const Element &root)
{
    QStringList all;
    walk(root, [&](const Element &element) {
        // One line for each element, as in "push button: Sign Out"; a description follows after "
        // = ".
        all << element.roleName() + ": " + element.name() +
                   (element.description().isEmpty() ? QString() : " = " + element.description());
        return true;
    });
    return all;
}
