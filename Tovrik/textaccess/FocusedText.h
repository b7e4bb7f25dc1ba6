#pragma once

#include "Tovrik/desktop/Accessibility.h"

#include <QRectF>

// A snapshot of an application's focused element, taken when a gesture arrives; never updated.
struct FocusedText
{
    qint32 pid = 0;
    ElementRef element;                    // none when the application reports no focused element
    std::optional<QString> selectedText;   // empty when nothing is selected
    std::optional<TextSpan> selectedRange; // UTF-16 units; the caret when nothing is selected
    Editable isEditable = Editable::unknown;
    std::optional<QRectF> selectionFrame; // the core's screen coordinates (origin bottom left)
    bool isNativeText = false;            // no web document around the element

    // Takes a fresh snapshot of the application with this process id.
    static FocusedText take(Accessibility &accessibility, qint32 pid);
    // Takes the snapshot a job binds to after its copy: element, selected range and text afresh.
    // Editable and the selection's rectangle are left unread (a bound field reads them itself;
    // `completeUnbound` reads them when none is bound), and whether the element lives in a web
    // document is kept from `earlier` when the element is the same.
    static FocusedText takeForBinding(Accessibility &accessibility, const FocusedText &earlier);
    // Reads what `takeForBinding` left unread.
    void completeUnbound(Accessibility &accessibility);

    // Whether two snapshots name a different application, element, range or text. Values absent
    // on either side never make a difference.
    bool differs(const FocusedText &other) const;
    // Whether a fresh snapshot still shows this snapshot's selection.
    bool sameSelection(const FocusedText &fresh) const;
    // Whether the application is still the front one and a fresh snapshot of it does not differ.
    bool isStillFocused(Accessibility &accessibility, std::optional<qint32> frontPid) const;
};

// The on-screen rectangle of the element's selection in the core's coordinates.
std::optional<QRectF> selectionRect(const AccessibleElement &element, const QRect &firstScreen);

// A field a job may write into, with the containers that may hide part of it.
struct TextTarget
{
    qint32 pid = 0;
    ElementRef element; // always present
    std::vector<ElementRef> clips;

    TextTarget(qint32 pid, ElementRef element);

    // Whether the application is the front one and its focused element is still this field.
    bool isStillFocused(Accessibility &accessibility, std::optional<qint32> frontPid) const;
    // Where the chip points while a job on `range` runs (core coordinates); none when the text
    // is hidden for more than half its height by the field, its scroll pane or its window.
    std::optional<QRectF> anchorRect(TextSpan range, const QRect &firstScreen) const;
};
