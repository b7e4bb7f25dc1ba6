#pragma once
// The fake desktop with a pretend target application: the copy key copies the focused field's
// selection, the paste key reads the clipboard and types it over the selection, each after a
// settable delay on virtual time.

#include "tests/contract/TextRig.h"

#include "Tovrik/desktop/fake/FakeAccessibility.h"
#include "Tovrik/desktop/fake/FakeFrontApplication.h"
#include "Tovrik/desktop/fake/FakePasteboard.h"
#include "TovrikCore/runtime/VirtualScheduler.h"

#include <QCoreApplication>

class FakeDesktop : public TextRig
{
public:
    static constexpr qint32 targetProcess = 4242;

    FakeDesktop()
        : m_keys(*this), m_clipboard(pasteboard, m_keys, frontApplication, scheduler),
          m_access(fakeAccessibility, m_clipboard, frontApplication)
    {
        field = fakeAccessibility.addField(targetProcess, QString());
    }

    QString name() const override { return "fake"; }
    Accessibility &accessibility() override { return fakeAccessibility; }
    Clipboard &clipboard() override { return m_clipboard; }
    AccessibilityText &access() override { return m_access; }

    bool setField(const QString &text, TextSpan selection) override
    {
        field->text = text;
        field->selection = selection;
        fakeAccessibility.focus(targetProcess, field);
        frontApplication.app = FrontApp{targetProcess, "org.example.Target"};
        return true;
    }
    QString fieldText() override { return field->text; }
    qint32 targetPid() override { return targetProcess; }

    void setUserClipboard(const QString &text, const QString &format, const QByteArray &data) override
    {
        auto *mime = new QMimeData;
        mime->setText(text);
        mime->setData(format, data);
        pasteboard.copyByOtherProgram(mime);
    }
    QString clipboardText() override { return pasteboard.readText(); }
    QByteArray clipboardData(const QString &format) override { return pasteboard.data(format); }
    bool ownsClipboard() override { return pasteboard.ownsContents(); }
    void setPasteKeyDelivered(bool delivered) override { pasteDelivered = delivered; }
    double now() override { return scheduler.continuous(); }

    void runUntil(const std::function<bool()> &done) override
    {
        for (int step = 0; step < 20000 && !done(); ++step)
            scheduler.advance(0.001);
    }

    // The pretend target: how it answers the keys.
    bool copies = true;
    double copyDelay = 0.002;
    bool pasteDelivered = true;
    double pasteDelay = 0.005;
    // Set: the target reads the clipboard twice for one paste, this far apart, as a browser does
    // (the paste event's data, then the text it inserts), and drops the paste when the clipboard
    // changed between the reads.
    std::optional<double> pasteReadsApart;
    bool pasteTyped = true; // false: the target reads the paste and types nothing
    int copyKeys = 0;
    int pasteKeys = 0;

    VirtualScheduler scheduler;
    FakeAccessibility fakeAccessibility;
    FakePasteboard pasteboard;
    std::shared_ptr<FakeField> field;
    FakeFrontApplication frontApplication;

    // Runs `action` after `delay` seconds of virtual time.
    QCoro::Task<void> later(double delay, std::function<void()> action)
    {
        co_await scheduler.sleep(delay);
        action();
    }

private:
    QCoro::Task<bool> copyKey()
    {
        ++copyKeys;
        if (copies) {
            later(copyDelay, [this] {
                if (const auto selected = field->selection.substring(field->text);
                    selected && !selected->isEmpty())
                    pasteboard.copyTextByOtherProgram(*selected);
            });
        }
        co_return true;
    }
    QCoro::Task<bool> pasteKey()
    {
        ++pasteKeys;
        if (pasteDelivered) {
            later(pasteDelay, [this] {
                if (!pasteReadsApart) {
                    typeOverSelection(pasteboard.readText());
                    return;
                }
                pasteboard.readText();
                const quint64 changes = pasteboard.changeCount();
                later(*pasteReadsApart, [this, changes] {
                    if (pasteboard.changeCount() == changes)
                        typeOverSelection(pasteboard.readText());
                });
            });
        }
        co_return true;
    }
    void typeOverSelection(const QString &text)
    {
        if (!pasteTyped)
            return;
        if (const auto replaced = field->selection.replacing(field->text, text)) {
            field->text = *replaced;
            field->selection = TextSpan{field->selection.location + text.size(), 0};
        }
    }

    // The pretend target's keyboard: the strokes reach it as posted.
    class TargetKeys : public KeyPoster
    {
    public:
        explicit TargetKeys(FakeDesktop &desktop) : m_desktop(desktop) {}
        QCoro::Task<bool> post(EditKey key, QString) override
        {
            return key == EditKey::copy ? m_desktop.copyKey() : m_desktop.pasteKey();
        }

    private:
        FakeDesktop &m_desktop;
    };

    TargetKeys m_keys;
    Clipboard m_clipboard;
    AccessibilityText m_access;
};
