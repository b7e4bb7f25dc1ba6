#pragma once
// What a screen reader sees of another program, over AT-SPI: its elements with their roles,
// names, values (the description) and states, and their actions. Only elements on screen are
// visited, so the hidden tabs of a window are passed over.
#include "Tovrik/desktop/x11/GLibHandles.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

typedef struct _AtspiAccessible AtspiAccessible;

class Element
{
public:
    Element() = default;
    explicit Element(AtspiAccessible *accessible); // takes over the reference
    Element(const Element &other);
    Element &operator=(const Element &other);

    explicit operator bool() const { return bool(m_accessible); }
    QString name() const;
    // The element's value as a screen reader reads it after the name.
    QString description() const;
    QString roleName() const;
    // The name of the element that labels this one (a combo box is named by its value and
    // labelled by its row's title, as the desktop's screen readers expect).
    QString labelledBy() const;
    bool isChecked() const;
    bool isEnabled() const;
    bool isShowing() const;
    // Whether it has the keyboard focus (in a list, the item the keys are on).
    bool isFocused() const;
    // Whether it is the chosen one of its list or tab bar.
    bool isSelected() const;
    // Where it is on screen (x, y, width, height); empty when it has no place.
    QRect extents() const;
    QList<Element> children() const;
    int childCount() const;
    // The child at `index` as the element answers for it, whatever the index.
    Element child(int index) const;
    // Runs the element's first action (press for a button, toggle for a switch); false when it
    // has none.
    bool act() const;
    bool focus() const;
    // Puts this text into an editable text element, as a screen reader's text entry does.
    bool setText(const QString &text) const;

private:
    AtspiAccessible *handle() const { return m_accessible.get(); }

    GRef<AtspiAccessible> m_accessible;
};

class ScreenReader
{
public:
    // The application of the process `pid`; an empty element while it has not registered.
    static Element application(qint64 pid);

    // The first element on screen below `root` (depth first) that `match` accepts.
    static Element find(const Element &root, const std::function<bool(const Element &)> &match);
    static QList<Element> findAll(const Element &root, const std::function<bool(const Element &)> &match);
    static Element named(const Element &root, const QString &name, const QString &role = {});
    // Every name on screen below `root`, for failure messages.
    static QStringList names(const Element &root);
};
