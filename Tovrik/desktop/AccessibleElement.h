#pragma once

#include "TovrikCore/text/TextSpan.h"

#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Whether a field takes typing: yes, no, or the application would not say.
enum class Editable { yes, no, unknown };

// One accessible element of another application, as the text pipeline needs it. Offsets are
// UTF-16 code units whatever the application's toolkit counts in: the implementation converts at
// this boundary. Every read fails soft (an absent value, never an error) and every call is bounded
// by the accessibility time-out, so a hung application cannot stall the main thread for long.
class AccessibleElement
{
public:
    virtual ~AccessibleElement() = default;

    // Whether both handles name the same element of the same application.
    virtual bool sameElement(const AccessibleElement &other) const = 0;
    virtual qint32 pid() const = 0;

    // The whole text of the field.
    virtual std::optional<QString> text() const = 0;
    // The text of a range as the application reports it; none when it cannot say, or when the
    // range does not fall between two characters.
    virtual std::optional<QString> text(TextSpan range) const = 0;
    // The selection; an empty range at the caret when nothing is selected.
    virtual std::optional<TextSpan> selectedRange() const = 0;
    // The selected text; empty when nothing is selected.
    virtual std::optional<QString> selectedText() const = 0;

    // Asks the application to select a range; false when it refused.
    virtual bool select(TextSpan range) = 0;
    // Asks the application to replace the selected text; false when it answered with an error
    // (the field may have changed anyway: callers judge by reading it back).
    virtual bool replaceSelectedText(const QString &text) = 0;

    virtual Editable editable() const = 0;
    // Whether the element's role is one of the text roles (entry, text, combo box, label).
    virtual bool hasTextRole() const = 0;
    // Whether the element is native text: no web document among its ancestors.
    virtual bool isNativeText() const = 0;
    // Whether the element is a terminal's screen (its role says so).
    virtual bool isTerminal() const { return false; }
    // The element's role in words ("push button"), for the log; empty when unknown.
    virtual QString roleName() const { return {}; }

    // Screen rectangle of a range, origin top left, y growing downwards; none when unknown or empty.
    virtual std::optional<QRect> rangeExtents(TextSpan range) const = 0;
    // Screen rectangle of the element itself, same coordinates.
    virtual std::optional<QRect> frame() const = 0;
    // The containers that may hide part of the field: the nearest scroll pane within eight
    // parent steps, then the window, each only when found.
    virtual std::vector<std::shared_ptr<AccessibleElement>> clips() const = 0;
};

using ElementRef = std::shared_ptr<AccessibleElement>;
