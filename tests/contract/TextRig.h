#pragma once
// One desktop for the text contract: the fake one, or the real X11 layer with a Qt or a GTK
// target window in a headless session. The same cases run against each.

#include "Tovrik/textaccess/AccessibilityText.h"
#include "Tovrik/textaccess/Clipboard.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>

class TextRig
{
public:
    virtual ~TextRig() = default;
    virtual QString name() const = 0;

    virtual Accessibility &accessibility() = 0;
    virtual Clipboard &clipboard() = 0;
    virtual AccessibilityText &access() = 0;

    // The target's one-line field, set and read through the target itself (not through the
    // accessibility code under test). The field is focused and its window active afterwards.
    virtual bool setField(const QString &text, TextSpan selection) = 0;
    virtual QString fieldText() = 0;
    virtual qint32 targetPid() = 0;

    // Puts a clipboard of the user's: text plus one format that is not text.
    virtual void setUserClipboard(const QString &text, const QString &format, const QByteArray &data) = 0;
    virtual QString clipboardText() = 0;
    virtual QByteArray clipboardData(const QString &format) = 0;
    virtual bool ownsClipboard() = 0;

    // Whether the paste key reaches the target at all (false: a paste nobody reads).
    virtual void setPasteKeyDelivered(bool delivered) = 0;
    // Seconds on the clock the clipboard code runs on.
    virtual double now() = 0;
    // Lets time pass (virtual or real) and events run until `done` or a generous limit.
    virtual void runUntil(const std::function<bool()> &done) = 0;

    template<typename T> T run(QCoro::Task<T> task)
    {
        runUntil([&] { return task.isReady(); });
        return QCoro::waitFor(std::move(task));
    }
};
