#pragma once

#include <QHashFunctions>

#include <optional>

// The decision of one poll after a paste.
struct PutBackStep
{
    enum class Kind {
        wait,        // nothing to do yet; decided again at `until` unless a read comes first
        putBack,     // the target has read the paste: give the user's clipboard back now
        leaveResult, // the paste was not read in time: leave the result on the clipboard
        keepNewer,   // someone copied something newer: touch nothing
    };

    Kind kind;
    double until = 0; // only for wait

    static PutBackStep wait(double until) { return {Kind::wait, until}; }
    static PutBackStep putBack() { return {Kind::putBack}; }
    static PutBackStep leaveResult() { return {Kind::leaveResult}; }
    static PutBackStep keepNewer() { return {Kind::keepNewer}; }

    friend bool operator==(const PutBackStep &a, const PutBackStep &b)
    {
        return a.kind == b.kind && (a.kind != Kind::wait || a.until == b.until);
    }
};

// What the application's paste reports.
enum class PasteOutcome {
    pasted,    // the item was read and the clipboard given back
    notPasted, // never read; the result was left on the clipboard
    newerCopy, // the clipboard changed meanwhile and was left alone
};

inline size_t qHash(PasteOutcome outcome, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(outcome), seed);
}

// What the paste can tell of the target field after the target read the pasted item.
enum class Landing {
    unwatched, // the field's text cannot be read: reading settling is all there is to go by
    notYet,    // the field does not show the pasted text yet
    landed,    // the field shows the pasted text: the target is done with the paste
};

// When to give the user's clipboard back after a paste. All times are seconds on one monotonic
// clock.
namespace ClipboardPutBack {

// After the target read the pasted item, it may read again (several formats, a second request);
// the user's clipboard comes back only once reading has settled.
inline constexpr double readSettle = 0.15;
// A paste nobody reads within this time did not land; the result stays on the clipboard so the
// user can paste it by hand. A busy application reads late: Qt Quick first asks what the new
// clipboard holds, a browser passes the key from its window to its page and back for the data, and
// on a loaded machine either takes seconds. Only a paste that fails waits this long.
inline constexpr double readWindow = 5.0;

// A browser reads the clipboard more than once for one paste (the paste event's data, then the
// text it inserts) and drops the paste when the clipboard changed in between; on a busy machine
// the reads come far apart. Where the field can be watched, the user's clipboard therefore comes
// back only once the field shows the pasted text, or when it has not within this time after the
// last read (the paste did not land; the field is then judged as it is).
inline constexpr double landWait = 8.0;
// The field is first looked at once reading has settled, then less and less often, so a busy
// application is not kept answering.
inline constexpr double landLookFirst = 0.02;
inline constexpr double landLookMax = 0.2;

// `writtenAt`: when the paste item was written; `lastReadAt`: when the target last read it;
// `stillOurs`: whether the clipboard still holds the item; `landing`: what the field shows.
PutBackStep step(double writtenAt, std::optional<double> lastReadAt, bool stillOurs, Landing landing,
                 double now);

} // namespace ClipboardPutBack
