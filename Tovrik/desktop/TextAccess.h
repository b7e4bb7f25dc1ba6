#pragma once

#include <QCoroTask>
#include <QRectF>
#include <QString>

#include <concepts>
#include <memory>
#include <optional>

// How a put-back went; the caller turns it into the chip's outcome and the metrics event.
enum class PutBackResult : quint8 {
    done = 0,      // the result is in the field
    kept = 1,      // nothing was written; the caller leaves the result on the clipboard
    unread = 2,    // pasted, never read; the result is already on the clipboard as plain text
    newerCopy = 3, // pasted, but something newer was copied first; the result is not on the clipboard
    mismatch = 4,  // the field changed, but not into the expected text
};

// The text of one job: where the chip points, whether the job is tied to a field, and putting
// the result back.
class JobText
{
public:
    virtual ~JobText() = default;
    // Where the chip points while the job runs (the core's screen coordinates); none when unknown.
    virtual std::optional<QRectF> anchorFrame() const = 0;
    // The job is tied to a field position, so the chip may follow it.
    virtual bool tracksField() const = 0;
    // The job's field is the front application's focused element.
    virtual bool isFieldFocused() const = 0;
    virtual QCoro::Task<PutBackResult> putBack(QString result) = 0;
    // Ends the job's hold on its field; called when the job closes.
    virtual void release() = 0;
    // The application the text lives in has ended (its window closed with it): nothing can be
    // delivered there any more. Asked now and then while the job waits for its result.
    virtual bool hasEnded() const { return false; }
};

// The front application's text as a whole, as the rewriter needs it. `Tap` is a snapshot of the
// focused field (nothing is required of it); `Text` is a job's text.
template<typename Access>
concept TextAccess = std::derived_from<typename Access::Text, JobText> &&
    requires(Access &access, const typename Access::Tap &tap, const QString &copied)
{
    {
        access.focusedText()
        } -> std::same_as<std::optional<typename Access::Tap>>;
    {
        access.frontAppHasTextFocus()
        } -> std::same_as<QCoro::Task<bool>>;
    {
        access.isStillFocused(tap)
        } -> std::same_as<bool>;
    {
        access.selectionFrame(tap)
        } -> std::same_as<std::optional<QRectF>>;
    {
        access.job(tap, copied)
        } -> std::same_as<std::shared_ptr<typename Access::Text>>;
};
