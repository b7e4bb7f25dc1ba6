/*
 * Simulates text fields of other applications in memory, so code that reads and edits a focused
 * field can run without a desktop. A test keeps the shared field it gets from addField and changes
 * its flags; focusedElement wraps the same field in a fresh element, so changes on either side
 * show at once on the other. Reads depend on the field being readable, while edits depend on its
 * being present and, for writes, on its accepting them.
 */
#include "Tovrik/desktop/fake/FakeAccessibility.h"

namespace {

class FakeClip : public AccessibleElement
{
public:
    explicit FakeClip(QRect frame) : m_frame(frame) {}
    bool sameElement(const AccessibleElement &other) const override { return &other == this; }
    qint32 pid() const override { return 0; }
    std::optional<QString> text() const override { return std::nullopt; }
    std::optional<QString> text(TextSpan) const override { return std::nullopt; }
    std::optional<TextSpan> selectedRange() const override { return std::nullopt; }
    std::optional<QString> selectedText() const override { return std::nullopt; }
    bool select(TextSpan) override { return false; }
    bool replaceSelectedText(const QString &) override { return false; }
    Editable editable() const override { return Editable::no; }
    bool hasTextRole() const override { return false; }
    bool isNativeText() const override { return true; }
    std::optional<QRect> rangeExtents(TextSpan) const override { return std::nullopt; }
    std::optional<QRect> frame() const override { return m_frame; }
    std::vector<ElementRef> clips() const override { return {}; }

private:
    QRect m_frame;
};

class FakeElement : public AccessibleElement
{
public:
    explicit FakeElement(std::shared_ptr<FakeField> field) : m_field(std::move(field)) {}

    // Each focus lookup builds a new wrapper, so identity is the shared field, not the wrapper's
    // address; an element of another class fails the cast and is never the same.
    bool sameElement(const AccessibleElement &other) const override
    {
        const auto *fake = dynamic_cast<const FakeElement *>(&other);
        return fake && fake->m_field == m_field;
    }
    qint32 pid() const override { return m_field->pid; }
    std::optional<QString> text() const override
    {
        if (!m_field->readable)
            return std::nullopt;
        return m_field->text;
    }
    std::optional<QString> text(TextSpan range) const override
    {
        if (!m_field->readable)
            return std::nullopt;
        return range.substring(m_field->text);
    }
    std::optional<TextSpan> selectedRange() const override
    {
        if (!m_field->readable)
            return std::nullopt;
        return m_field->selection;
    }
    std::optional<QString> selectedText() const override
    {
        if (!m_field->readable)
            return std::nullopt;
        return m_field->selection.substring(m_field->text);
    }
    bool select(TextSpan range) override
    {
        // Also rejects a range for which the text yields no substring, leaving the old selection
        // in place.
        if (m_field->gone || !range.substring(m_field->text))
            return false;
        m_field->selection = range;
        return true;
    }
    bool replaceSelectedText(const QString &text) override
    {
        // Counted before any check, so refused writes show up in the count too.
        ++m_field->writes;
        if (m_field->gone || m_field->refusesWrites || m_field->editable == Editable::no)
            return false;
        // Copied because the selection is overwritten below and the hook may change the field; the
        // insert still goes to the original location.
        const TextSpan selection = m_field->selection;
        const auto removed = selection.replacing(m_field->text, QString());
        if (!removed)
            return false;
        m_field->text = *removed;
        // The delete stays visible if the insert then fails: the text is shortened and the caret
        // sits where the selection began.
        m_field->selection = TextSpan{selection.location, 0};
        // An empty selection deletes nothing, so the hook is not called for a plain insert.
        if (selection.length > 0 && m_field->afterDelete)
            m_field->afterDelete(*m_field);
        if (m_field->gone)
            return false; // the insert went to an object no longer there
        if (m_field->dropsInserts > 0) {
            --m_field->dropsInserts;
            return false;
        }
        const QString written = text + m_field->writeSuffix;
        m_field->text.insert(selection.location, written);
        // The caret lands after the text and its suffix: writing "XY" over {1, 3} in "hello"
        // leaves "ho", then "hXYo" with the caret at 3.
        m_field->selection = TextSpan{selection.location + written.size(), 0};
        return true;
    }
    Editable editable() const override { return m_field->editable; }
    bool hasTextRole() const override { return m_field->textRole; }
    bool isNativeText() const override { return m_field->nativeText; }
    std::optional<QRect> rangeExtents(TextSpan range) const override
    {
        if (range.location < 0 || range.end() > m_field->text.size())
            return std::nullopt;
        // With the origin at x 100, range {3, 2} starts at 124 and is 16 wide; an empty range is 1
        // wide, so a caret still has a rectangle.
        const int x = m_field->origin.x() + int(range.location) * 8;
        return QRect(x, m_field->origin.y(), qMax<int>(int(range.length) * 8, 1), 16);
    }
    std::optional<QRect> frame() const override { return m_field->frame; }
    std::vector<ElementRef> clips() const override
    {
        if (!m_field->clip)
            return {};
        return {std::make_shared<FakeClip>(*m_field->clip)};
    }

private:
    std::shared_ptr<FakeField> m_field;
};

} // namespace

std::shared_ptr<FakeField> FakeAccessibility::addField(qint32 pid, const QString &text)
{
    auto field = std::make_shared<FakeField>();
    field->pid = pid;
    field->text = text;
    m_focused[pid] = field;
    return field;
}

void FakeAccessibility::focus(qint32 pid, const std::shared_ptr<FakeField> &field)
{
    m_focused[pid] = field;
}

ElementRef FakeAccessibility::focusedElement(qint32 pid)
{
    const auto it = m_focused.find(pid);
    // A pid never seen and one whose focus was set to null both answer no element.
    if (it == m_focused.end() || !it->second)
        return nullptr;
    return std::make_shared<FakeElement>(it->second);
}
