#pragma once
// What a window cuts off, measured with each widget's own font: a label or button whose text is
// wider (or, wrapped, taller) than the widget, a tab whose title is cut, a combo box narrower than
// its shortest useful size, a widget narrower than it says it can be, or a widget that reaches past
// the window's edge or a scroll area's side (a scroll area scrolls up and down, not across).
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStringList>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

namespace ClippedText {

inline QString describe(const QWidget *widget, const QString &what)
{
    QString name = widget->accessibleName();
    if (name.isEmpty())
        name = widget->objectName();
    return QStringLiteral("%1 \"%2\": %3")
        .arg(QString::fromLatin1(widget->metaObject()->className()), name, what);
}

inline QString plain(const QLabel *label)
{
    if (label->textFormat() == Qt::PlainText)
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Whether `widget` reaches past the window or, inside a scroll area, past its viewport's sides.
inline QString outside(const QWidget *widget)
{
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (const auto *area = qobject_cast<const QScrollArea *>(up)) {
            const int left = widget->mapTo(area->viewport(), QPoint()).x();
            if (left < 0 || left + widget->width() > area->viewport()->width())
                return describe(widget, QStringLiteral("is cut at the scroll area's side"));
            return {};
        }
    }
    const QWidget *window = widget->window();
    if (!window->rect().contains(QRect(widget->mapTo(window, QPoint()), widget->size())))
        return describe(widget, QStringLiteral("reaches past the window's edge"));
    return {};
}

inline QString cutText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        const QString text = plain(label);
        if (text.isEmpty())
            return {};
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height())
                return describe(widget, QStringLiteral("wrapped text taller than the label"));
        } else if (label->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), 0, text).width() >
                   room.width()) {
            return describe(widget, QStringLiteral("text wider than the label"));
        }
        return {};
    }
    if (const auto *tabs = qobject_cast<const QTabBar *>(widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            const int needs = tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)) +
                              (tabs->tabIcon(i).isNull() ? 0 : tabs->iconSize().width());
            if (tabs->tabRect(i).width() < needs || tabs->tabRect(i).right() > tabs->width())
                return describe(widget, QStringLiteral("tab \"%1\" cut").arg(tabs->tabText(i)));
        }
        return {};
    }
    if (qobject_cast<const QPushButton *>(widget) || qobject_cast<const QCheckBox *>(widget) ||
        qobject_cast<const QRadioButton *>(widget) || qobject_cast<const QToolButton *>(widget) ||
        qobject_cast<const QComboBox *>(widget)) {
        const QSize least =
            qobject_cast<const QComboBox *>(widget) ? widget->minimumSizeHint() : widget->sizeHint();
        if (widget->width() < least.width())
            return describe(widget, QStringLiteral("narrower (%1) than its text needs (%2)")
                                        .arg(widget->width())
                                        .arg(least.width()));
        return {};
    }
    if (widget->width() < widget->minimumSizeHint().width())
        return describe(widget, QStringLiteral("narrower (%1) than it can draw itself (%2)")
                                    .arg(widget->width())
                                    .arg(widget->minimumSizeHint().width()));
    return {};
}

// Every fault under `root` among the widgets on screen; empty when nothing is cut.
inline QStringList in(const QWidget *root)
{
    QStringList faults;
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (!widget->isVisibleTo(root) || widget->isWindow() || widget->size().isEmpty())
            continue;
        // Scroll bars and the scroll areas' own parts are the style's business.
        if (widget->inherits("QScrollBar") || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        for (const QString &fault : {outside(widget), cutText(widget)}) {
            if (!fault.isEmpty())
                faults << fault;
        }
    }
    return faults;
}

} // namespace ClippedText
