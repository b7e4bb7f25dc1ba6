#pragma once

#include "Tovrik/desktop/AccessibleElement.h"

typedef struct _AtspiAccessible AtspiAccessible;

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
    std::optional<QRect> rangeExtents(TextSpan range) const override;
    std::optional<QRect> frame() const override;
    std::vector<ElementRef> clips() const override;

    AtspiAccessible *handle() const { return m_accessible; }

private:
    struct Native
    {
        int start = 0;
        int end = 0;
    };
    std::optional<Native> toNative(TextSpan range, const QString &text) const;
    std::optional<qint64> fromNative(int offset, const QString &text) const;

    AtspiAccessible *m_accessible;
    qint32 m_pid;
    bool m_countsUtf16;
};
