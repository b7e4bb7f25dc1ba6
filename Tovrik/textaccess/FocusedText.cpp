/*
 * Captures which element has the focus in an application and what is selected in it, and later
 * tells whether that still holds. take() reads everything at once; takeForBinding() reads the
 * element and its selection, and completeUnbound() adds the editable state and the rectangle. A
 * TextTarget checks the field alone, whatever is selected in it, and works out where the start of
 * a range is visible on screen.
 */
#include "Tovrik/textaccess/FocusedText.h"

#include "Tovrik/desktop/ScreenCoordinates.h"
#include "Tovrik/textaccess/FieldOps.h"
#include "TovrikCore/text/TextMatch.h"

namespace {

// The core's coordinates have their origin at the bottom left of the first screen.
std::optional<QRectF> toCore(const QRect &rect, const QRect &firstScreen)
{
    // Turning the vertical axis over needs the first screen's height, so without a screen there is
    // no rectangle.
    if (firstScreen.isEmpty())
        return std::nullopt;
    const ScreenRect core = ScreenCoordinates::toCore(QRectF(rect), firstScreen.height());
    return QRectF(core.minX(), core.minY(), core.width(), core.height());
}

} // namespace

FocusedText FocusedText::take(Accessibility &accessibility, qint32 pid)
{
    FocusedText snapshot;
    snapshot.pid = pid;
    snapshot.element = accessibility.focusedElement(pid);
    // The snapshot still names its process; the other members keep their defaults, which differs()
    // treats as unknown, not as different.
    if (!snapshot.element)
        return snapshot;
    const AccessibleElement &element = *snapshot.element;
    snapshot.selectedText = element.selectedText();
    snapshot.selectedRange = element.selectedRange();
    snapshot.isEditable = element.editable();
    snapshot.selectionFrame = selectionRect(element, accessibility.firstScreen());
    snapshot.isNativeText = element.isNativeText();
    return snapshot;
}

FocusedText FocusedText::takeForBinding(Accessibility &accessibility, const FocusedText &earlier)
{
    FocusedText snapshot;
    snapshot.pid = earlier.pid;
    snapshot.element = accessibility.focusedElement(earlier.pid);
    if (!snapshot.element)
        return snapshot;
    // The ancestry of one element does not change between the gesture and its copy; walking it
    // again costs a round trip per ancestor. The gesture's own element is kept, with the walk it
    // made, for the job's containers.
    const bool same =
        earlier.element && earlier.pid == snapshot.pid && snapshot.element->sameElement(*earlier.element);
    if (same)
        snapshot.element = earlier.element;
    const AccessibleElement &element = *snapshot.element;
    snapshot.selectedText = element.selectedText();
    snapshot.selectedRange = element.selectedRange();
    snapshot.isNativeText = same ? earlier.isNativeText : element.isNativeText();
    return snapshot;
}

void FocusedText::completeUnbound(Accessibility &accessibility)
{
    if (!element)
        return;
    isEditable = element->editable();
    // The rectangle belongs to the selection as it is now: selectionRect() asks the element for
    // its range again and does not use the stored selectedRange.
    selectionFrame = selectionRect(*element, accessibility.firstScreen());
}

bool FocusedText::differs(const FocusedText &other) const
{
    if (pid != other.pid)
        return true;
    if (element && other.element && !element->sameElement(*other.element))
        return true;
    if (selectedRange && other.selectedRange && *selectedRange != *other.selectedRange)
        return true;
    return selectedText && other.selectedText && *selectedText != *other.selectedText;
}

bool FocusedText::sameSelection(const FocusedText &fresh) const
{
    // Stricter than differs(): a missing element on either side means no here, while differs()
    // passes over it.
    if (pid != fresh.pid || !element || !fresh.element || !element->sameElement(*fresh.element))
        return false;
    return TextMatch::sameSelection(selectedRange, selectedText, fresh.selectedRange, fresh.selectedText);
}

bool FocusedText::isStillFocused(Accessibility &accessibility, std::optional<qint32> frontPid) const
{
    // An empty frontPid equals no process id, so an unknown front application counts as not
    // focused.
    if (frontPid != pid)
        return false;
    // The comparison looks at the element, its selected range and its selected text only: the rest
    // of a snapshot (editable, the selection's rectangle, native text) is not read for it.
    FocusedText fresh;
    fresh.pid = pid;
    fresh.element = accessibility.focusedElement(pid);
    if (fresh.element) {
        fresh.selectedText = fresh.element->selectedText();
        fresh.selectedRange = fresh.element->selectedRange();
    }
    // What could not be read stays empty and makes no difference, so an application that reports
    // no focused element at this moment still passes.
    return !fresh.differs(*this);
}

std::optional<QRectF> selectionRect(const AccessibleElement &element, const QRect &firstScreen)
{
    const auto range = element.selectedRange();
    if (!range)
        return std::nullopt;
    const auto rect = FieldOps::bounds(element, *range);
    if (!rect)
        return std::nullopt;
    return toCore(*rect, firstScreen);
}

TextTarget::TextTarget(qint32 pid, ElementRef element) : pid(pid), element(std::move(element))
{
    // The parameter has been moved from and hides the member of the same name, so the member is
    // reached through this. The containers are read once, here; anchorRect() later asks them only
    // for their current frames.
    clips = this->element->clips();
}

bool TextTarget::isStillFocused(Accessibility &accessibility, std::optional<qint32> frontPid) const
{
    if (frontPid != pid)
        return false;
    const ElementRef focused = accessibility.focusedElement(pid);
    return focused && focused->sameElement(*element);
}

std::optional<QRectF> TextTarget::anchorRect(TextSpan range, const QRect &firstScreen) const
{
    // Only the first unit is measured, so a long range is anchored at its start: location 10 with
    // length 40 is measured as 10 with length 1, and a caret stays at length 0.
    const TextSpan measured{range.location, range.length == 0 ? 0 : 1};
    const auto rect = FieldOps::bounds(*element, measured);
    if (!rect)
        return std::nullopt;
    std::vector<const AccessibleElement *> containers{element.get()};
    for (const ElementRef &clip : clips)
        containers.push_back(clip.get());
    for (const AccessibleElement *container : containers) {
        const auto frame = container->frame();
        // A container that cannot tell its frame is passed over; it does not hide the text.
        if (!frame)
            continue;
        const QRect visible = frame->intersected(*rect);
        if (visible.height() * 2 < rect->height())
            return std::nullopt;
    }
    return toCore(*rect, firstScreen);
}
