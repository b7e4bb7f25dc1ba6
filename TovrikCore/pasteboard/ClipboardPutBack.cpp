/*
 * Chooses the next step purely from its arguments and keeps no state between calls.
 */
#include "TovrikCore/pasteboard/ClipboardPutBack.h"

PutBackStep ClipboardPutBack::step(double writtenAt, std::optional<double> lastReadAt, bool stillOurs,
                                   Landing landing, double now)
{
    // A read from before this item was written belongs to an earlier paste.
    if (lastReadAt && *lastReadAt >= writtenAt) {
        if (landing == Landing::landed)
            return PutBackStep::putBack();
        // Only notYet gets landWait. Reaching the deadline exactly already ends the wait.
        const double deadline = *lastReadAt + (landing == Landing::notYet ? landWait : readSettle);
        return now < deadline ? PutBackStep::wait(deadline) : PutBackStep::putBack();
    }
    // Ownership is checked only for an unread item; a read since writing was settled above.
    if (!stillOurs)
        return PutBackStep::keepNewer();
    const double deadline = writtenAt + readWindow;
    return now < deadline ? PutBackStep::wait(deadline) : PutBackStep::leaveResult();
}
