#pragma once

#include "Tovrik/desktop/Accessibility.h"

#include <functional>
#include <map>

// An in-memory text field of a pretend application, for tests. Text and selection are UTF-16;
// each unit is drawn 8 pixels wide on one 16-pixel line starting at `origin`.
struct FakeField
{
    qint32 pid = 0;
    QString text;
    TextSpan selection{0, 0};
    Editable editable = Editable::yes;
    bool nativeText = true;
    bool textRole = true;
    bool readable = true;       // false: the application answers no text or selection reads
    QString writeSuffix;        // the application adds this to whatever is written (a mangled write)
    bool refusesWrites = false; // the write answers an error and changes nothing
    // A write is a delete and then an insert, as over AT-SPI's EditableText. This many inserts
    // after it are dropped (answered with an error), the delete having landed.
    int dropsInserts = 0;
    // Called once a write's delete has landed, before its insert: the application may replace
    // the field's object there (see `gone`).
    std::function<void(FakeField &)> afterDelete;
    bool gone = false; // the application dropped this object: it keeps its last text, takes no edits
    QPoint origin{100, 200};
    QRect frame{90, 190, 800, 40};
    std::optional<QRect> clip; // a scroll pane around the field
    int writes = 0;            // how many write requests arrived
};

class FakeAccessibility : public Accessibility
{
public:
    // Adds a field to an application; the last field added to a pid is its focused one.
    std::shared_ptr<FakeField> addField(qint32 pid, const QString &text);
    // Moves the focus of an application to one of its fields, or to nothing.
    void focus(qint32 pid, const std::shared_ptr<FakeField> &field);

    ElementRef focusedElement(qint32 pid) override;
    QRect firstScreen() const override { return m_screen; }
    bool isTrusted() override { return m_trusted; }
    TrustGaps trustGaps() override
    {
        TrustGaps gaps = m_serverLacks;
        gaps.bus = !m_trusted && !gaps.serverLacks();
        return gaps;
    }
    void requestTrust() override { m_trustRequested = true; }

    QRect m_screen{0, 0, 1280, 800};
    bool m_trusted = true;
    bool m_trustRequested = false;
    TrustGaps m_serverLacks; // the X extensions a pretend server lacks

private:
    std::map<qint32, std::shared_ptr<FakeField>> m_focused;
};
