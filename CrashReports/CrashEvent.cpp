/*
 * Serializes a crash event to the JSON object that becomes the payload of an envelope.
 * CrashEvent::toJson() writes the basic fields directly and passes optional ones through putIf(),
 * which leaves out the key when there is no value. A filter can therefore remove a part of a
 * report by resetting its optional or emptying its list before the event is serialized. Stack
 * traces of exceptions, threads and the event itself share one converter, so they have the same
 * shape.
 */
#include "CrashReports/CrashEvent.h"

#include <QJsonArray>

namespace {

// Addresses travel as hex text, 4198400 as "0x401000", because a JSON number read as a double is
// exact only up to 2^53.
QString hexAddress(quint64 address)
{
    return QStringLiteral("0x") + QString::number(address, 16);
}

// Tests whether a value is present, not what it is: an optional holding false, 0 or an empty
// string is still written. `convert` turns the value into something a QJsonValue can be made from,
// and runs only when there is a value.
template<class T, class F>
void putIf(QJsonObject &object, const char *key, const std::optional<T> &value, F convert)
{
    if (value)
        object.insert(QLatin1StringView(key), convert(*value));
}

// Gives putIf() a callable for plain strings, which need no other conversion.
QJsonValue text(const QString &s)
{
    return s;
}

// Keeps the order of the frames, so the caller must supply them oldest first. A frame with no
// values set becomes an empty object and still holds its place, and a trace without frames gives
// an empty "frames" array.
QJsonObject stacktraceJson(const CrashStacktrace &stacktrace)
{
    QJsonArray frames;
    for (const CrashFrame &f : stacktrace.frames) {
        QJsonObject frame;
        putIf(frame, "instruction_addr", f.instructionAddress, hexAddress);
        putIf(frame, "function", f.function, text);
        putIf(frame, "lineno", f.lineNumber, [](int n) { return QJsonValue(n); });
        putIf(frame, "filename", f.fileName, text);
        putIf(frame, "package", f.package, text);
        putIf(frame, "module", f.module, text);
        putIf(frame, "context_line", f.contextLine, text);
        putIf(frame, "pre_context", f.preContext,
              [](const QStringList &l) { return QJsonArray::fromStringList(l); });
        putIf(frame, "post_context", f.postContext,
              [](const QStringList &l) { return QJsonArray::fromStringList(l); });
        putIf(frame, "vars", f.vars, [](const QVariantMap &m) { return QJsonObject::fromVariantMap(m); });
        frames.append(frame);
    }
    return QJsonObject{{"frames", frames}};
}

} // namespace

QJsonObject CrashEvent::toJson() const
{
    // These four keys are written whatever their values are, unlike the optional parts that
    // follow.
    QJsonObject event{
        {"event_id", eventId}, {"timestamp", timestamp}, {"platform", platform}, {"level", level}};
    if (!release.isEmpty())
        event.insert("release", release);
    putIf(event, "user", user, [](const QVariantMap &m) { return QJsonObject::fromVariantMap(m); });
    putIf(event, "request", request, [](const QVariantMap &m) { return QJsonObject::fromVariantMap(m); });
    putIf(event, "breadcrumbs", breadcrumbs,
          [](const QVariantList &l) { return QJsonArray::fromVariantList(l); });
    putIf(event, "extra", extra, [](const QVariantMap &m) { return QJsonObject::fromVariantMap(m); });
    putIf(event, "server_name", serverName, text);
    putIf(event, "message", message, text);
    putIf(event, "error", error, text);
    // The parameter hides the member of the same name; it is the map inside the optional, known to
    // be present here.
    putIf(event, "tags", tags, [](const QMap<QString, QString> &tags) {
        QJsonObject o;
        for (auto it = tags.cbegin(); it != tags.cend(); ++it)
            o.insert(it.key(), it.value());
        return o;
    });
    // Each context is a map of its own, so the result is an object of objects, keyed by names such
    // as "os" and "device".
    putIf(event, "contexts", contexts, [](const QMap<QString, QVariantMap> &contexts) {
        QJsonObject o;
        for (auto it = contexts.cbegin(); it != contexts.cend(); ++it)
            o.insert(it.key(), QJsonObject::fromVariantMap(it.value()));
        return o;
    });
    // The list is wrapped in an object under "values". With no exceptions the key is left out
    // altogether, and threads are treated the same way.
    if (!exceptions.isEmpty()) {
        QJsonArray values;
        for (const CrashException &e : exceptions) {
            QJsonObject exception{{"type", e.type}};
            putIf(exception, "value", e.value, text);
            // Matches the "id" of an entry in the threads list, which is how the exception is tied
            // to the thread that raised it.
            putIf(exception, "thread_id", e.threadId, [](qint64 id) { return QJsonValue(id); });
            putIf(exception, "mechanism", e.mechanism, [](const CrashMechanism &m) {
                QJsonObject mechanism{{"type", m.type}};
                putIf(mechanism, "description", m.description, text);
                putIf(mechanism, "data", m.data,
                      [](const QVariantMap &d) { return QJsonObject::fromVariantMap(d); });
                // Crash events set this to false, and that false is written; only an unset
                // optional drops the key.
                putIf(mechanism, "handled", m.handled, [](bool h) { return QJsonValue(h); });
                if (!m.meta.isEmpty())
                    mechanism.insert("meta", QJsonObject::fromVariantMap(m.meta));
                return mechanism;
            });
            putIf(exception, "stacktrace", e.stacktrace, stacktraceJson);
            values.append(exception);
        }
        event.insert("exception", QJsonObject{{"values", values}});
    }
    if (!threads.isEmpty()) {
        QJsonArray values;
        for (const CrashThread &t : threads) {
            // Both flags are written even when false, so a thread that did not crash says so
            // explicitly.
            QJsonObject thread{{"id", t.id}, {"crashed", t.crashed}, {"current", t.current}};
            putIf(thread, "name", t.name, text);
            putIf(thread, "stacktrace", t.stacktrace, stacktraceJson);
            values.append(thread);
        }
        event.insert("threads", QJsonObject{{"values", values}});
    }
    putIf(event, "stacktrace", stacktrace, stacktraceJson);
    if (!debugImages.isEmpty()) {
        QJsonArray images;
        for (const CrashDebugImage &i : debugImages) {
            // The size goes through double because QJsonValue has no unsigned 64-bit constructor;
            // it is exact up to 2^53 bytes. The start address stays hex text, in the same form as
            // the frame addresses it is compared with.
            QJsonObject image{{"type", i.type},
                              {"code_id", i.codeId},
                              {"debug_id", i.debugId},
                              {"image_addr", hexAddress(i.imageAddress)},
                              {"image_size", double(i.imageSize)}};
            putIf(image, "code_file", i.codeFile, text);
            images.append(image);
        }
        event.insert("debug_meta", QJsonObject{{"images", images}});
    }
    return event;
}
