#include "Tovrik/desktop/x11/AtspiElement.h"

#include "Tovrik/desktop/x11/AtspiInternals.h"

#include <atspi/atspi.h>

#include <QList>
#include <QTimer>

namespace {

std::optional<QString> textOf(const GText &utf8)
{
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(utf8.get());
}

std::optional<QString> wholeText(AtspiAccessible *accessible)
{
    GRef<AtspiText> text(atspi_accessible_get_text_iface(accessible));
    if (!text)
        return std::nullopt;
    GErrorSlot error;
    // Asked by its length: GTK 4's entries answer an end of -1 ("to the end") with no text at all.
    const int count = atspi_text_get_character_count(text.get(), error.out());
    if (error.failed())
        return std::nullopt;
    GText utf8(atspi_text_get_text(text.get(), 0, count, error.out()));
    if (error.failed())
        return std::nullopt;
    return textOf(utf8);
}

AtspiRole roleOf(AtspiAccessible *accessible, bool *failed)
{
    GErrorSlot error;
    const AtspiRole role = atspi_accessible_get_role(accessible, error.out());
    *failed = error.failed();
    return role;
}

// The parent, or none at the top of the tree or when the application did not answer (`failed`).
GRef<AtspiAccessible> parentOf(AtspiAccessible *accessible, bool *failed = nullptr)
{
    GErrorSlot error;
    GRef<AtspiAccessible> parent(atspi_accessible_get_parent(accessible, error.out()));
    if (failed)
        *failed = error.failed();
    if (error.failed())
        return {};
    return parent;
}

std::optional<QRect> rectOf(const GFreed<AtspiRect> &rect)
{
    if (!rect)
        return std::nullopt;
    const QRect result(rect->x, rect->y, rect->width, rect->height);
    if (result.width() <= 0 && result.height() <= 0)
        return std::nullopt;
    return result;
}

} // namespace

namespace AtspiReadTurn {

namespace {
quint64 current = 1;
bool endScheduled = false;
} // namespace

void end()
{
    ++current;
}

quint64 now()
{
    if (!endScheduled) {
        endScheduled = true;
        QTimer::singleShot(0, [] {
            endScheduled = false;
            end();
        });
    }
    return current;
}

} // namespace AtspiReadTurn

GRef<AtspiStateSet> atspiStatesNow(AtspiAccessible *accessible)
{
    GRef<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    // Flagged as read, the set libatspi keeps on the element is not asked for again until the next
    // call here, which always asks (the application's cache leaves states out).
    AtspiInternals::markStatesRead(accessible, states.get());
    return states;
}

AtspiElement::Reads &AtspiElement::reads() const
{
    const quint64 turn = AtspiReadTurn::now();
    if (m_reads.turn != turn) {
        m_reads = Reads();
        m_reads.turn = turn;
    }
    return m_reads;
}

AtspiElement::AtspiElement(AtspiAccessible *accessible, qint32 pid, bool countsUtf16)
    : m_accessible(GRef<AtspiAccessible>::share(accessible)), m_pid(pid), m_countsUtf16(countsUtf16)
{
}

AtspiElement::~AtspiElement() = default;

const std::vector<AtspiElement::Ancestor> &AtspiElement::ancestry() const
{
    if (m_ancestry)
        return *m_ancestry;
    m_ancestry.emplace();
    // No more than 64 steps, so a broken parent chain cannot loop.
    bool parentFailed = false;
    GRef<AtspiAccessible> parent = parentOf(handle(), &parentFailed);
    while (parent && m_ancestry->size() < 64) {
        bool failed = false;
        const AtspiRole role = roleOf(parent.get(), &failed);
        AtspiAccessible *step = parent.get();
        m_ancestry->push_back({std::move(parent), role, failed});
        if (role == ATSPI_ROLE_APPLICATION && !failed)
            break;
        parent = parentOf(step, &parentFailed);
    }
    // Ended where the application said there is no parent, not where it did not answer.
    m_ancestryEndsAtTop = !parent && !parentFailed;
    return *m_ancestry;
}

bool AtspiElement::sameElement(const AccessibleElement &other) const
{
    const auto *element = dynamic_cast<const AtspiElement *>(&other);
    if (!element)
        return false;
    return AtspiInternals::sameObject(handle(), element->handle());
}

std::optional<AtspiElement::Native> AtspiElement::toNative(TextSpan range, const QString &text) const
{
    const qint64 end = range.location + range.length;
    if (range.location < 0 || range.length < 0 || end > text.size())
        return std::nullopt;
    auto splitsPair = [&](qint64 at) { return at > 0 && at < text.size() && text.at(at).isLowSurrogate(); };
    if (splitsPair(range.location) || splitsPair(end))
        return std::nullopt;
    if (m_countsUtf16)
        return Native{int(range.location), int(end)};
    auto points = [&](qint64 units) { return int(QStringView(text).left(units).toUcs4().size()); };
    return Native{points(range.location), points(end)};
}

std::optional<qint64> AtspiElement::fromNative(int offset, const QString &text) const
{
    if (offset < 0)
        return std::nullopt;
    if (m_countsUtf16)
        return offset <= text.size() ? std::optional<qint64>(offset) : std::nullopt;
    qint64 units = 0;
    for (int point = 0; point < offset; ++point) {
        if (units >= text.size())
            return std::nullopt;
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    }
    return units;
}

std::optional<QString> AtspiElement::text() const
{
    Reads &known = reads();
    if (!known.text)
        known.text = wholeText(handle());
    return *known.text;
}

std::optional<QString> AtspiElement::text(TextSpan range) const
{
    // Offsets are converted against the whole text, read once a turn: the range is cut from that
    // same read rather than asked of the application in one more round trip.
    const auto whole = text();
    if (!whole || !toNative(range, *whole))
        return std::nullopt;
    return range.substring(*whole);
}

std::optional<TextSpan> AtspiElement::selectedRange() const
{
    Reads &known = reads();
    if (!known.selection)
        known.selection = readSelection();
    return *known.selection;
}

std::optional<TextSpan> AtspiElement::readSelection() const
{
    GRef<AtspiText> text(atspi_accessible_get_text_iface(handle()));
    if (!text)
        return std::nullopt;
    const auto whole = this->text();
    if (!whole)
        return std::nullopt;
    GErrorSlot error;
    Reads &known = reads();
    const int count =
        known.selections ? *known.selections : atspi_text_get_n_selections(text.get(), error.out());
    if (error.failed())
        return std::nullopt;
    known.selections = count;
    int start = 0;
    int end = 0;
    if (count > 0) {
        const GFreed<AtspiRange> range(atspi_text_get_selection(text.get(), 0, error.out()));
        if (error.failed() || !range)
            return std::nullopt;
        start = qMin(range->start_offset, range->end_offset);
        end = qMax(range->start_offset, range->end_offset);
    } else {
        start = end = atspi_text_get_caret_offset(text.get(), error.out());
        if (error.failed())
            return std::nullopt;
    }
    const auto from = fromNative(start, *whole);
    const auto to = fromNative(end, *whole);
    if (!from || !to)
        return std::nullopt;
    return TextSpan{*from, *to - *from};
}

std::optional<QString> AtspiElement::selectedText() const
{
    const auto range = selectedRange();
    if (!range)
        return std::nullopt;
    if (range->length == 0)
        return QString();
    return text(*range);
}

bool AtspiElement::select(TextSpan range)
{
    GRef<AtspiText> text(atspi_accessible_get_text_iface(handle()));
    const auto whole = this->text();
    // A selection changes this element's selection and may scroll it, nothing else: the text read a
    // moment ago stays the text the write is checked against, without one more round trip for it.
    Reads &known = reads();
    // In a Qt field, a selection read in this turn that already is the range is not set and read
    // back again (three round trips before every write; its edits name their offsets). Elsewhere it
    // is: a GTK 4 text view written over a selection only read, not set, took the edit wrongly.
    if (m_countsUtf16 && known.selection && *known.selection == range)
        return true;
    known.selection.reset();
    known.extents.reset();
    if (!text || !whole)
        return false;
    const auto native = toNative(range, *whole);
    if (!native)
        return false;
    GErrorSlot error;
    // The count read a moment ago in this turn (the selection the write checks against) is still
    // the count: one round trip less before every write.
    const std::optional<int> counted = std::exchange(known.selections, std::nullopt);
    const int count = counted ? *counted : atspi_text_get_n_selections(text.get(), error.out());
    if (error.failed())
        return false;
    if (range.length == 0) {
        for (int i = count - 1; i >= 0; --i)
            atspi_text_remove_selection(text.get(), i, error.out());
        const bool moved = atspi_text_set_caret_offset(text.get(), native->start, error.out());
        return !error.failed() && moved;
    }
    const bool selected =
        count > 0 ? atspi_text_set_selection(text.get(), 0, native->start, native->end, error.out())
                  : atspi_text_add_selection(text.get(), native->start, native->end, error.out());
    // Read back here rather than by the caller: the answer is kept for the turn, so this costs no
    // round trip more.
    if (!error.failed() && selected && selectedRange() == range)
        return true;
    // GTK 4.8's text view moves the caret to the range's end on SetSelection, dropping the
    // selection, and answers AddSelection with a reply of the wrong type (an error here) having
    // made the selection all the same: the selection is removed and added afresh, and the range
    // read back judges.
    known.selection.reset();
    known.selections.reset();
    atspi_text_remove_selection(text.get(), 0, error.out());
    atspi_text_add_selection(text.get(), native->start, native->end, error.out());
    error.clear();
    known.selection.reset();
    known.selections.reset();
    return selectedRange() == range;
}

bool AtspiElement::replaceSelectedText(const QString &replacement)
{
    GRef<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(handle()));
    const auto range = selectedRange();
    const auto whole = text();
    AtspiReadTurn::end();
    if (!editable || !range || !whole)
        return false;
    const auto native = toNative(*range, *whole);
    if (!native)
        return false;
    const QByteArray utf8 = replacement.toUtf8();
    // The length is counted in the toolkit's own unit; the wrong one corrupts the field.
    const int length = m_countsUtf16 ? int(replacement.size()) : int(utf8.size());
    GErrorSlot error;
    bool answered = true;
    if (native->end > native->start) {
        answered = atspi_editable_text_delete_text(editable.get(), native->start, native->end, error.out());
        if (error.failed())
            return false;
    }
    if (!replacement.isEmpty()) {
        answered = atspi_editable_text_insert_text(editable.get(), native->start, utf8.constData(), length,
                                                   error.out()) &&
                   answered;
        if (error.failed())
            return false;
    }
    return answered;
}

namespace {

Editable editableIn(AtspiStateSet *states)
{
    if (!states || atspi_state_set_is_empty(states))
        return Editable::unknown;
    return atspi_state_set_contains(states, ATSPI_STATE_EDITABLE) ? Editable::yes : Editable::no;
}

} // namespace

void AtspiElement::takeStates(AtspiStateSet *states)
{
    reads().editable = editableIn(states);
}

Editable AtspiElement::editable() const
{
    Reads &known = reads();
    if (!known.editable) {
        known.editable = editableIn(atspiStatesNow(handle()).get());
    }
    return *known.editable;
}

bool AtspiElement::hasTextRole() const
{
    bool failed = false;
    switch (roleOf(handle(), &failed)) {
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_COMBO_BOX:
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
        return !failed;
    default:
        return false;
    }
}

bool AtspiElement::isTerminal() const
{
    bool failed = false;
    return roleOf(handle(), &failed) == ATSPI_ROLE_TERMINAL && !failed;
}

QString AtspiElement::roleName() const
{
    GErrorSlot error;
    const GText name(atspi_accessible_get_role_name(handle(), error.out()));
    if (error.failed())
        return {};
    return textOf(name).value_or(QString());
}

bool AtspiElement::isNativeText() const
{
    // Web content is reached only through the browser's own document.
    bool failed = false;
    const AtspiRole own = roleOf(handle(), &failed);
    if (failed || own == ATSPI_ROLE_DOCUMENT_WEB)
        return false;
    if (own == ATSPI_ROLE_APPLICATION)
        return true;
    for (const Ancestor &ancestor : ancestry()) {
        if (ancestor.roleFailed || ancestor.role == ATSPI_ROLE_DOCUMENT_WEB)
            return false;
        if (ancestor.role == ATSPI_ROLE_APPLICATION)
            return true;
    }
    // LibreOffice gives its document windows no parent: a window at the top of a chain read whole
    // is as far as an application's own text goes.
    const int top = ancestry().empty() ? int(own) : ancestry().back().role;
    return m_ancestryEndsAtTop &&
           (top == ATSPI_ROLE_FRAME || top == ATSPI_ROLE_WINDOW || top == ATSPI_ROLE_DIALOG);
}

std::optional<QRect> AtspiElement::rangeExtents(TextSpan range) const
{
    Reads &known = reads();
    if (known.extents && known.extents->first == range)
        return known.extents->second;
    const std::optional<QRect> found = readExtents(range);
    known.extents = std::pair{range, found};
    return found;
}

std::optional<QRect> AtspiElement::readExtents(TextSpan range) const
{
    GRef<AtspiText> text(atspi_accessible_get_text_iface(handle()));
    const auto whole = this->text();
    if (!text || !whole)
        return std::nullopt;
    const auto native = toNative(range, *whole);
    if (!native)
        return std::nullopt;
    GErrorSlot error;
    if (native->end > native->start) {
        const GFreed<AtspiRect> rect(atspi_text_get_range_extents(text.get(), native->start, native->end,
                                                                  ATSPI_COORD_TYPE_SCREEN, error.out()));
        if (error.failed())
            return std::nullopt;
        return rectOf(rect);
    }
    // The caret: the left edge of the character after it, or the right edge of the last one.
    const bool atEnd = native->start > 0 && range.location == whole->size();
    const GFreed<AtspiRect> rect(atspi_text_get_character_extents(
        text.get(), atEnd ? native->start - 1 : native->start, ATSPI_COORD_TYPE_SCREEN, error.out()));
    if (error.failed() || !rect)
        return std::nullopt;
    const QRect caret(atEnd ? rect->x + rect->width : rect->x, rect->y, 1, rect->height);
    if (caret.height() <= 0)
        return std::nullopt;
    return caret;
}

std::optional<QRect> AtspiElement::frame() const
{
    GRef<AtspiComponent> component(atspi_accessible_get_component_iface(handle()));
    if (!component)
        return std::nullopt;
    GErrorSlot error;
    const GFreed<AtspiRect> rect(
        atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error.out()));
    if (error.failed())
        return std::nullopt;
    return rectOf(rect);
}

std::vector<ElementRef> AtspiElement::clips() const
{
    std::vector<ElementRef> found;
    const std::vector<Ancestor> &chain = ancestry();
    for (size_t i = 0; i < chain.size() && i < 8; ++i) {
        if (chain[i].role == ATSPI_ROLE_SCROLL_PANE && !chain[i].roleFailed) {
            found.push_back(std::make_shared<AtspiElement>(chain[i].accessible.get(), m_pid, m_countsUtf16));
            break;
        }
    }
    // The window is the ancestor right below the application.
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        if (chain[i + 1].role == ATSPI_ROLE_APPLICATION && !chain[i + 1].roleFailed) {
            found.push_back(std::make_shared<AtspiElement>(chain[i].accessible.get(), m_pid, m_countsUtf16));
            break;
        }
    }
    return found;
}
