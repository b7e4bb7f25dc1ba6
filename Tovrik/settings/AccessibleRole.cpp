/*
 * Gives single widgets their own accessibility role through dynamic properties on the widget.
 * Setting a role stores it with a leaf flag and, on first use, installs one factory with Qt. When
 * Qt needs an accessible interface for an object, the factory reads those properties back and
 * builds the interface from them.
 */
#include "Tovrik/settings/AccessibleRole.h"

#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace {

constexpr const char *roleProperty = "tovrikAccessibleRole";
constexpr const char *leafProperty = "tovrikAccessibleLeaf";
constexpr const char *hiddenProperty = "tovrikAccessibleHidden";

// For a leaf, the three child methods must agree: a row with an icon and a text reports 0
// children, a null child and index -1.
class RoleAccessible : public QAccessibleWidget
{
public:
    RoleAccessible(QWidget *widget, QAccessible::Role role, bool leaf)
        : QAccessibleWidget(widget, role), m_leaf(leaf)
    {
    }

    int childCount() const override { return m_leaf ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return m_leaf ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return m_leaf ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (role() == QAccessible::StaticText || role() == QAccessible::Graphic)
            state.readOnly = true;
        // Looked up on each query, whereas role and leaf are fixed once the interface is created.
        if (object()->property(hiddenProperty).toBool())
            state.invisible = true;
        return state;
    }

private:
    bool m_leaf;
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(roleProperty);
    // A null result leaves widgets without a role to Qt's other factories.
    if (!role.isValid())
        return nullptr;
    return new RoleAccessible(widget, QAccessible::Role(role.toInt()),
                              widget->property(leafProperty).toBool());
}

} // namespace

void AccessibleRole::hide(QWidget *widget)
{
    widget->setProperty(hiddenProperty, true);
    set(widget, QAccessible::StaticText);
    widget->setAccessibleName(QString());
}

void AccessibleRole::set(QWidget *widget, QAccessible::Role role, bool ignoreChildren)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(factory); });
    widget->setProperty(roleProperty, int(role));
    widget->setProperty(leafProperty, ignoreChildren);
}
