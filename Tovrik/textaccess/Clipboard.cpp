#include "Tovrik/textaccess/Clipboard.h"

#include "Tovrik/textaccess/PasteItem.h"
#include "TovrikCore/pasteboard/ChromiumCustomData.h"
#include "TovrikCore/pasteboard/LineCopy.h"
#include "TovrikCore/runtime/StageTrace.h"

#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>

Q_LOGGING_CATEGORY(lcClipboard, "app.tovrik.Tovrik.clipboard")

namespace {

// Targets of the X selection protocol itself: they describe the clipboard, they are not data.
bool isProtocolTarget(const QString &format)
{
    static const QStringList targets{"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS"};
    return targets.contains(format);
}

// The user's own clipboard as it was. It never gets the transient hint: clipboard managers that
// honour it would drop the user's copy.
QMimeData *mimeDataOf(const Clipboard::Snapshot &snapshot)
{
    auto *data = new QMimeData;
    for (const auto &[format, bytes] : snapshot.formats)
        data->setData(format, bytes);
    return data;
}

} // namespace

Clipboard::Clipboard(Pasteboard &pasteboard, KeyPoster &keys, const FrontApplication &front,
                     Scheduler &scheduler)
    : m_pasteboard(pasteboard), m_scheduler(scheduler), m_keys(keys), m_front(front)
{
}

QCoro::Task<bool> Clipboard::post(EditKey key)
{
    const auto front = m_front.front();
    return m_keys.post(key, front ? front->identifier : QString());
}

bool Clipboard::frontIsTerminal() const
{
    const auto front = m_front.front();
    if (!front)
        return false;
    return front->isTerminal || (m_terminalTest && front->pid > 0 && m_terminalTest(qint32(front->pid)));
}

Clipboard::~Clipboard()
{
    *m_alive = false;
}

Clipboard::Snapshot Clipboard::snapshot() const
{
    Snapshot snapshot;
    snapshot.changeCount = m_pasteboard.changeCount();
    const QMimeData *contents = m_pasteboard.contents();
    if (!contents)
        return snapshot;
    for (const QString &format : contents->formats()) {
        // Qt's own image format is made from the real image formats, which are saved themselves.
        if (isProtocolTarget(format) || format == QLatin1String("application/x-qt-image"))
            continue;
        const QByteArray bytes = contents->data(format);
        if (bytes.isEmpty())
            continue;
        if (bytes.size() > maxFormatBytes) {
            qCWarning(lcClipboard) << "not saving clipboard format" << format << "of" << bytes.size()
                                   << "bytes";
            continue;
        }
        snapshot.formats.emplace_back(format, bytes);
    }
    return snapshot;
}

void Clipboard::restore(const Snapshot &snapshot)
{
    if (m_pasteboard.changeCount() == snapshot.changeCount) {
        if (m_lateCopy)
            watchForLateCopy(snapshot);
        return;
    }
    m_lateCopy.reset();
    m_pasteboard.setContents(mimeDataOf(snapshot));
}

QCoro::Task<void> Clipboard::watchForLateCopy(Snapshot snapshot)
{
    const auto [countBefore, until] = *m_lateCopy;
    m_lateCopy.reset();
    const std::shared_ptr<bool> alive = m_alive;
    const Watch watch(m_pasteboard);
    while (m_scheduler.clock().continuous() < until) {
        // A sleep cut short means the program is ending: nothing more to watch for.
        if (!co_await m_scheduler.sleep(copyPoll) || !*alive)
            co_return;
        if (m_pasteboard.changeCount() != countBefore) {
            qCInfo(lcClipboard) << "a copy answered after its time-out; the user's clipboard is put back";
            m_pasteboard.setContents(mimeDataOf(snapshot));
            co_return;
        }
    }
}

QCoro::Task<std::optional<QString>> Clipboard::copySelection(double timeout)
{
    const std::shared_ptr<bool> alive = m_alive;
    const Watch watch(m_pasteboard);
    const quint64 countBefore = m_pasteboard.changeCount();
    m_lateCopy.reset();
    if (frontIsTerminal()) {
        // A terminal may read any control key as an interrupt for the program running in it, and
        // the user's bindings decide which: no key is sent. Every X11 terminal puts its selection
        // on the primary selection as it is made.
        const auto front = m_front.front();
        std::optional<QString> text = m_pasteboard.primaryText(front ? front->pid : 0);
        qCInfo(lcClipboard) << "the selection of a terminal taken from the primary selection, without a key:"
                            << (text ? text->size() : -1) << "units";
        co_return text;
    }
    const bool posted = co_await post(EditKey::copy);
    StageTrace::mark("copy key");
    if (!*alive)
        co_return std::nullopt;
    if (!posted) {
        qCWarning(lcClipboard) << "the copy key could not be posted";
        co_return std::nullopt;
    }
    const double deadline = m_scheduler.clock().continuous() + timeout;
    // The clipboard's change notice ends a poll's sleep early: the copy is looked at as it lands.
    const auto changed = std::make_shared<CancelToken>();
    m_pasteboard.setChangeListener([changed] { changed->cancel(); });
    struct Unlisten
    {
        Pasteboard &pasteboard;
        ~Unlisten() { pasteboard.setChangeListener({}); }
    } unlisten{m_pasteboard};
    while (m_scheduler.clock().continuous() < deadline) {
        const bool slept = co_await m_scheduler.sleep(copyPoll, *changed);
        // A sleep cut short by anything but the notice means the program is ending.
        if (!*alive || (!slept && !changed->isCancelled()))
            co_return std::nullopt;
        if (changed->isCancelled())
            *changed = CancelToken();
        // The copy comes from another program: a late notice of our own write is not it.
        if (m_pasteboard.changeCount() != countBefore && !m_pasteboard.ownsContents()) {
            StageTrace::mark("copy noticed");
            auto text = copiedText();
            qCDebug(lcClipboard) << "the copy arrived; text:" << (text ? text->size() : -1) << "units";
            co_return text;
        }
    }
    qCDebug(lcClipboard) << "no copy within" << timeout << "s; changes" << countBefore << "->"
                         << m_pasteboard.changeCount() << "ours" << m_pasteboard.ownsContents();
    m_lateCopy = std::pair{countBefore, m_scheduler.clock().continuous() + lateCopyWatch};
    co_return std::nullopt;
}

std::optional<QString> Clipboard::copiedText() const
{
    // The formats and the text asked at once cost one wait for the copying application instead of
    // two. A copy with a code editor's data needs that data read: it goes the ordinary way.
    if (const auto quick = m_pasteboard.quickText();
        quick && quick->text && !quick->formats.contains(QLatin1String(editorDataType)) &&
        !quick->formats.contains(ChromiumCustomData::pasteboardType)) {
        if (LineCopy::isWholeLineCopy(quick->formats, std::nullopt))
            return std::nullopt;
        return quick->text;
    }
    const QMimeData *contents = m_pasteboard.contents();
    if (!contents)
        return std::nullopt;
    const QStringList types = contents->formats();
    std::optional<QString> editorData;
    if (types.contains(editorDataType)) {
        editorData = QString::fromUtf8(contents->data(editorDataType));
    } else if (types.contains(ChromiumCustomData::pasteboardType)) {
        const auto entries = ChromiumCustomData::parse(contents->data(ChromiumCustomData::pasteboardType));
        if (entries.contains(editorDataType))
            editorData = entries.value(editorDataType);
    }
    if (LineCopy::isWholeLineCopy(types, editorData))
        return std::nullopt;
    if (!contents->hasText())
        return std::nullopt;
    return contents->text();
}

QCoro::Task<PasteOutcome> Clipboard::paste(QString text, std::optional<Snapshot> restoring,
                                           std::function<bool()> landed)
{
    const std::shared_ptr<bool> alive = m_alive;
    const Clock &clock = m_scheduler.clock();
    const double origin = clock.continuous();
    auto reads = std::make_shared<PasteReads>();
    m_lateCopy.reset();
    if (frontIsTerminal()) {
        // A paste would type into the running program, not over the selection: nothing is sent and
        // the result stays on the clipboard.
        auto *plain = new QMimeData;
        plain->setText(text);
        m_pasteboard.setContents(plain);
        co_return PasteOutcome::notPasted;
    }
    m_pasteboard.setContents(new PasteItem(text, clock, origin, restoring.has_value(), reads));
    const double writtenAt = clock.continuous() - origin;
    if (!co_await post(EditKey::paste))
        qCWarning(lcClipboard) << "the paste key could not be posted";
    StageTrace::mark("paste key");
    Landing landing = landed ? Landing::notYet : Landing::unwatched;
    double nextLook = 0;
    double lookGap = ClipboardPutBack::landLookFirst;
    for (;;) {
        if (!*alive)
            co_return PasteOutcome::notPasted;
        double now = clock.continuous() - origin;
        if (landing == Landing::notYet && reads->lastReadAt && *reads->lastReadAt >= writtenAt &&
            now >= std::max(nextLook, *reads->lastReadAt + ClipboardPutBack::readSettle)) {
            if (landed())
                landing = Landing::landed;
            // The look asks the target application, which may take a while to answer.
            now = clock.continuous() - origin;
            nextLook = now + lookGap;
            lookGap = std::min(lookGap * 1.5, ClipboardPutBack::landLookMax);
        }
        const bool stillOurs = m_pasteboard.ownsContents();
        const PutBackStep step =
            ClipboardPutBack::step(writtenAt, reads->lastReadAt, stillOurs, landing, now);
        switch (step.kind) {
        case PutBackStep::Kind::putBack:
            if (restoring && stillOurs)
                m_pasteboard.setContents(mimeDataOf(*restoring));
            StageTrace::mark("clipboard put back");
            co_return PasteOutcome::pasted;
        case PutBackStep::Kind::leaveResult:
            if (!stillOurs)
                co_return PasteOutcome::newerCopy;
            {
                auto *plain = new QMimeData;
                plain->setText(text);
                m_pasteboard.setContents(plain);
            }
            co_return PasteOutcome::notPasted;
        case PutBackStep::Kind::keepNewer:
            co_return PasteOutcome::newerCopy;
        case PutBackStep::Kind::wait:
            if (!co_await m_scheduler.sleep(std::clamp(step.until - now, pastePollMin, pastePollMax)))
                co_return PasteOutcome::notPasted;
            break;
        }
    }
}
