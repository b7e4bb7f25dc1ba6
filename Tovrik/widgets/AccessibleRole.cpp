#include "Tovrik/widgets/AccessibleRole.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include <mutex>

namespace {

constexpr const char *roleProperty = "tovrikAccessibleRole";
constexpr const char *leafProperty = "tovrikAccessibleLeaf";
constexpr const char *hiddenProperty = "tovrikAccessibleHidden";
constexpr const char *toolTipProperty = "tovrikPointerToolTip";

// Shows the pointer tooltip of any widget that carries one.
class PointerToolTips : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                           widget->property(toolTipProperty).toString(), widget);
        return true;
    }
};

constexpr const char *textProperty = "tovrikAccessibleText";

class RoleAccessible : public QAccessibleWidget, public QAccessibleTextInterface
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
    QString text(QAccessible::Text t) const override
    {
        if (object()->property(hiddenProperty).toBool())
            return QString();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (role() == QAccessible::StaticText || role() == QAccessible::Graphic)
            state.readOnly = true;
        if (object()->property(hiddenProperty).toBool())
            state.invisible = true;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface && object()->property(textProperty).isValid())
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // A read-only text: what it says, with no caret and no selection of its own.
    QString text(int start, int end) const override { return content().mid(start, end - start); }
    int characterCount() const override { return int(content().size()); }
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return QString();
    }

private:
    QString content() const { return object()->property(textProperty).toString(); }

    bool m_leaf;
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(roleProperty);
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
}

void AccessibleRole::setText(QWidget *widget, const QString &text)
{
    const QString before = widget->property(textProperty).toString();
    widget->setProperty(textProperty, text);
    if (widget->isVisible()) {
        QAccessibleTextUpdateEvent event(widget, 0, before, text);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleRole::setPointerToolTip(QWidget *widget, const QString &text)
{
    static PointerToolTips *filter = new PointerToolTips(qApp);
    widget->setProperty(toolTipProperty, text);
    widget->installEventFilter(filter);
}

QString AccessibleRole::pointerToolTip(const QWidget *widget)
{
    return widget->property(toolTipProperty).toString();
}

void AccessibleRole::decorate(QWidget *widget)
{
    widget->setProperty(hiddenProperty, true);
    set(widget, QAccessible::Pane);
}

void AccessibleRole::set(QWidget *widget, QAccessible::Role role, bool ignoreChildren)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(factory); });
    widget->setProperty(roleProperty, int(role));
    widget->setProperty(leafProperty, ignoreChildren);
    // An element made before (a name set earlier announces itself, and so makes one) is dropped,
    // so the next query makes this one.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
        made && !dynamic_cast<RoleAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
