#pragma once

#include "Tovrik/desktop/AccessibleElement.h"
#include "Tovrik/desktop/x11/GLibHandles.h"

#include <optional>
#include <utility>
#include <vector>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiStateSet AtspiStateSet;

// The turn of the main thread: values read from applications are reused within one turn and read
// afresh in the next. A turn ends when the event loop runs again (the program may have waited for
// the user or the application meanwhile) and when this program writes text into any element (what
// it reads next is the write's outcome); a selection forgets only that element's selection and
// rectangles. Within one turn nothing this program does can have changed
// what it reads, and a snapshot, a check or a write asks the same value several times in a row,
// each answer one more round trip to the application.
namespace AtspiReadTurn {
// The current turn; it ends when the event loop next runs.
quint64 now();
// Ends the current turn at once.
void end();
} // namespace AtspiReadTurn

// The states `accessible` holds now, asked of its application in one round trip (none when it
// could not be asked). libatspi keeps no state cache for a Qt application (see AtspiAccessibility),
// and then asks the application again on every test of the returned set and before nearly every
// other call on the element (whether it is transient): three to five round trips per state read, and
// one more per text call. The set returned is marked as read, so those tests use this answer; every
// call here still asks the application afresh.
GRef<AtspiStateSet> atspiStatesNow(AtspiAccessible *accessible);

// An element of another application over AT-SPI. Qt applications count offsets in UTF-16 units,
// GTK and the others in code points: the conversion happens here, against the field's text.
class AtspiElement : public AccessibleElement
{
public:
    // Takes a reference of its own on `accessible`.
    AtspiElement(AtspiAccessible *accessible, qint32 pid, bool countsUtf16);
    ~AtspiElement() override;
    AtspiElement(const AtspiElement &) = delete;
    AtspiElement &operator=(const AtspiElement &) = delete;

    bool sameElement(const AccessibleElement &other) const override;
    qint32 pid() const override { return m_pid; }
    std::optional<QString> text() const override;
    std::optional<QString> text(TextSpan range) const override;
    std::optional<TextSpan> selectedRange() const override;
    std::optional<QString> selectedText() const override;
    bool select(TextSpan range) override;
    bool replaceSelectedText(const QString &text) override;
    Editable editable() const override;
    bool hasTextRole() const override;
    bool isNativeText() const override;
    bool isTerminal() const override;
    QString roleName() const override;
    std::optional<QRect> rangeExtents(TextSpan range) const override;
    std::optional<QRect> frame() const override;
    std::vector<ElementRef> clips() const override;

    AtspiAccessible *handle() const { return m_accessible.get(); }
    // The element's states read a moment ago in this turn (what it says of being editable is kept
    // for the turn, not asked again).
    void takeStates(AtspiStateSet *states);

private:
    struct Native
    {
        int start = 0;
        int end = 0;
    };
    std::optional<Native> toNative(TextSpan range, const QString &text) const;
    std::optional<qint64> fromNative(int offset, const QString &text) const;

    // What was read of the element in the current turn.
    struct Reads
    {
        quint64 turn = 0;
        std::optional<std::optional<QString>> text;
        std::optional<std::optional<TextSpan>> selection;
        std::optional<Editable> editable;
        std::optional<std::pair<TextSpan, std::optional<QRect>>> extents;
        // How many selections the element holds, as last read or set by this program.
        std::optional<int> selections;
    };
    Reads &reads() const;
    std::optional<TextSpan> readSelection() const;
    std::optional<QRect> readExtents(TextSpan range) const;

    // One of the element's containers, nearest first, with its role as read once.
    struct Ancestor
    {
        GRef<AtspiAccessible> accessible;
        int role; // an AtspiRole
        bool roleFailed;
    };
    // The element's containers up to its application, walked once for the element's life: an
    // element does not move to another container while a job uses it, and each step of the walk is
    // a round trip to the application.
    const std::vector<Ancestor> &ancestry() const;

    GRef<AtspiAccessible> m_accessible;
    qint32 m_pid;
    bool m_countsUtf16;
    mutable Reads m_reads;
    mutable std::optional<std::vector<Ancestor>> m_ancestry;
    mutable bool m_ancestryEndsAtTop = false; // the walk reached an element with no parent
};
