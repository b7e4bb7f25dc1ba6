#include "Tovrik/widgets/AccessibleRole.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QHelpEvent>
#include <QScrollArea>
#include <QScrollBar>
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

// A scroll area as Qt reads it (its viewport, then the scroll bars and the corner widget that
// show), with the index a screen reader asks for checked. Qt 6.4's own element indexes its list
// unchecked, so a reader that counted the children just before a scroll bar hid (the settings
// window's scroll bar comes and goes with the paused notice), or any peer on the accessibility bus
// asking past the end, crashed the program. Finding the child at a point goes through child().
class ScrollAreaAccessible : public QAccessibleWidget
{
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea *area) : QAccessibleWidget(area, QAccessible::Client) {}

    int childCount() const override { return int(shown().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QWidgetList children = shown();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object())
            return -1;
        return int(shown().indexOf(qobject_cast<QWidget *>(child->object())));
    }

private:
    QAbstractScrollArea *area() const { return static_cast<QAbstractScrollArea *>(widget()); }

    QWidgetList shown() const
    {
        QWidgetList children;
        if (QWidget *viewport = area()->viewport())
            children.append(viewport);
        // A scroll bar sits in a container of Qt's; the container is what a reader visits.
        for (const QScrollBar *bar : {area()->horizontalScrollBar(), area()->verticalScrollBar()}) {
            if (bar && bar->isVisible() && bar->parentWidget())
                children.append(bar->parentWidget());
        }
        if (QWidget *corner = area()->cornerWidget(); corner && corner->isVisible())
            children.append(corner);
        return children;
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(roleProperty);
    if (!role.isValid()) {
        // Only the classes Qt itself reads as a plain scroll area: a text or item view is read
        // by its own element, which Qt finds under its own class name first.
        auto *area = qobject_cast<QAbstractScrollArea *>(widget);
        if (area &&
            (className == QLatin1String("QScrollArea") || className == QLatin1String("QAbstractScrollArea")))
            return new ScrollAreaAccessible(area);
        return nullptr;
    }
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

void AccessibleRole::install()
{
    // Qt asks the factory installed last first, and its own widgets' factory is installed with the
    // application, so this must come after the application is made.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(factory); });
}

void AccessibleRole::set(QWidget *widget, QAccessible::Role role, bool ignoreChildren)
{
    install();
    widget->setProperty(roleProperty, int(role));
    widget->setProperty(leafProperty, ignoreChildren);
    // An element made before (a name set earlier announces itself, and so makes one) is dropped,
    // so the next query makes this one.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
        made && !dynamic_cast<RoleAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
