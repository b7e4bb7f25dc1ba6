/*
 * Writes a metrics batch as compact JSON and reads one back, with the checks made only on reading.
 * Encoding builds the text by hand through Writer, one object per event, then puts the joined
 * events into the outer object. Decoding lets Qt parse the bytes, then works from the outer object
 * down to each event through a Reader, which carries the path that an error reports. The first
 * failure ends the decoding, so the order of the checks decides which error a caller sees.
 */
#include "TovrikCore/metrics/ClientMetricsBatch.h"
#include "TovrikCore/metrics/MetricsVersion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// BatchDecodingError compares its description too, so changing this text also changes which errors
// count as equal.
const QString notABatch = QStringLiteral("not a batch of packages/protocol");

// One JSON string, escaped by Qt's own writer (Qt's objects would reorder the keys, so the
// document itself is written here in its fixed order).
QByteArray jsonString(const QString &text)
{
    // The text is wrapped in an array because a QJsonDocument holds an array or an object at its
    // top. The compact form of a"b is ["a\"b"], and cutting one byte from each end leaves the
    // quoted string.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

class Writer
{
public:
    // Starts a member: a comma goes before each one but the first. The name is written without
    // escaping, so it must be plain text that needs none.
    void key(const char *name)
    {
        m_out += m_first ? "" : ",";
        m_first = false;
        m_out += '"';
        m_out += name;
        m_out += "\":";
    }
    void text(const char *name, const QString &value)
    {
        key(name);
        m_out += jsonString(value);
    }
    void integer(const char *name, qint64 value)
    {
        key(name);
        m_out += QByteArray::number(value);
    }
    void raw(const char *name, const QByteArray &value)
    {
        key(name);
        m_out += value;
    }
    QByteArray object() const { return '{' + m_out + '}'; }

private:
    QByteArray m_out;
    bool m_first = true;
};

QByteArray encodeEvent(const ClientMetricEvent &event)
{
    Writer w;
    std::visit(
        [&w](const auto &e) {
            using T = std::decay_t<decltype(e)>;
            // The last branch takes whatever alternative the two tests leave, so a new event type
            // needs its own branch before it.
            if constexpr (std::is_same_v<T, ClientMetricEvent::RewriteEvent>) {
                w.text("kind", QStringLiteral("rewrite"));
                w.text("rewriteKind", rawValue(e.kind));
                w.text("outcome", rawValue(e.outcome));
                w.integer("durationMs", e.durationMs);
            } else if constexpr (std::is_same_v<T, ClientMetricEvent::HookStallEvent>) {
                w.text("kind", QStringLiteral("hookStall"));
                w.integer("count", e.count);
            } else {
                w.text("kind", QStringLiteral("updater"));
                w.text("action", rawValue(e.action));
                w.text("outcome", rawValue(e.outcome));
            }
        },
        event.value);
    return w.object();
}

using Failure = std::unexpected<BatchDecodingError>;

// Reads one object the way a strict keyed decoder does: keys by name, each of one JSON type.
class Reader
{
public:
    Reader(QJsonObject object, QStringList path) : m_object(std::move(object)), m_path(std::move(path)) {}

    Failure corrupted() const
    {
        return Failure(BatchDecodingError{BatchDecodingError::Kind::dataCorrupted, m_path, notABatch});
    }

    // Refuses extra keys but does not notice missing ones; those surface later, when value() looks
    // them up.
    bool onlyKeys(std::initializer_list<const char *> allowed) const
    {
        for (const QString &key : m_object.keys()) {
            if (std::none_of(allowed.begin(), allowed.end(),
                             [&key](const char *a) { return key == QLatin1StringView(a); }))
                return false;
        }
        return true;
    }

    // A missing key is reported at the path of the enclosing object, a wrong type at that path
    // with the key added. A JSON null counts as a present key of the wrong type.
    std::expected<QJsonValue, BatchDecodingError> value(const char *key, QJsonValue::Type type,
                                                        const char *typeName) const
    {
        const auto it = m_object.constFind(QLatin1StringView(key));
        if (it == m_object.constEnd())
            return Failure(BatchDecodingError{
                BatchDecodingError::Kind::keyNotFound, m_path,
                QStringLiteral("No value associated with key \"%1\".").arg(QLatin1StringView(key))});
        if (it->type() != type)
            return Failure(BatchDecodingError{BatchDecodingError::Kind::typeMismatch,
                                              m_path + QStringList{key},
                                              QStringLiteral("Expected to decode %1 but found another type.")
                                                  .arg(QLatin1StringView(typeName))});
        return *it;
    }

    std::expected<QString, BatchDecodingError> string(const char *key) const
    {
        auto v = value(key, QJsonValue::String, "String");
        if (!v)
            return Failure(v.error());
        return v->toString();
    }

    // A JSON number without a fractional part, within [low, high]; anything else corrupts the batch.
    std::expected<qint64, BatchDecodingError> integer(const char *key, qint64 low, qint64 high) const
    {
        auto v = value(key, QJsonValue::Double, "Int64");
        if (!v)
            return Failure(v.error());
        const double d = v->toDouble();
        // The range is tested before the cast, since converting a double that does not fit qint64
        // is undefined. 2.0 passes as 2, while 1.5 differs from its truncated value 1 and is
        // refused. The error carries the object's path, without the key.
        if (!std::isfinite(d) || d != std::trunc(d) || d < double(low) || d > double(high))
            return corrupted();
        return qint64(d);
    }

    template<class E> std::expected<E, BatchDecodingError> enumeration(const char *key) const
    {
        auto text = string(key);
        if (!text)
            return Failure(text.error());
        if (auto e = fromRawValue<E>(*text))
            return *e;
        return corrupted();
    }

private:
    QJsonObject m_object;
    QStringList m_path;
};

std::expected<ClientMetricEvent, BatchDecodingError> decodeEvent(const QJsonValue &value, QStringList path)
{
    if (!value.isObject())
        return Failure(
            BatchDecodingError{BatchDecodingError::Kind::typeMismatch, path,
                               QStringLiteral("Expected to decode Dictionary but found another type.")});
    const Reader r(value.toObject(), path);
    // The kind is read first because it selects which other keys are allowed. Each branch then
    // looks for extra keys before it reads a value, so {"kind":"hookStall","durationMs":5} is
    // reported as corrupted and not as lacking its count.
    const auto kind = r.string("kind");
    if (!kind)
        return Failure(kind.error());
    using E = ClientMetricEvent;
    if (*kind == u"rewrite") {
        if (!r.onlyKeys({"kind", "rewriteKind", "outcome", "durationMs"}))
            return r.corrupted();
        const auto rewriteKind = r.enumeration<E::RewriteKind>("rewriteKind");
        if (!rewriteKind)
            return Failure(rewriteKind.error());
        const auto outcome = r.enumeration<E::RewriteOutcome>("outcome");
        if (!outcome)
            return Failure(outcome.error());
        const auto duration = r.integer("durationMs", 0, E::maxDurationMs);
        if (!duration)
            return Failure(duration.error());
        return E{E::RewriteEvent{*rewriteKind, *outcome, *duration}};
    }
    if (*kind == u"hookStall") {
        if (!r.onlyKeys({"kind", "count"}))
            return r.corrupted();
        const auto count = r.integer("count", 1, E::maxHookStallCount);
        if (!count)
            return Failure(count.error());
        return E::hookStall(*count);
    }
    if (*kind == u"updater") {
        if (!r.onlyKeys({"kind", "action", "outcome"}))
            return r.corrupted();
        const auto action = r.enumeration<E::UpdaterAction>("action");
        if (!action)
            return Failure(action.error());
        const auto outcome = r.enumeration<E::UpdaterOutcome>("outcome");
        if (!outcome)
            return Failure(outcome.error());
        return E::updater(*action, *outcome);
    }
    return r.corrupted();
}

bool isKnownPlatform(const QString &platform)
{
    return platform == u"macos" || platform == u"windows" || platform == u"linux";
}

bool isSystemVersion(const QString &text)
{
    // \z matches only at the very end, where $ would also accept a final line feed. "6.1.0"
    // passes; "6.1.0-18" and the five-part "1.2.3.4.5" do not.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]+(\\.[0-9]+){0,3}\\z"));
    return text.size() <= MetricsVersion::maxLength && pattern.match(text).hasMatch();
}

} // namespace

QByteArray ClientMetricsBatch::encode() const
{
    QByteArray events;
    // The member needs this-> because the local byte array hides it. The comma depends on what has
    // been written so far, so none leads the list.
    for (const ClientMetricEvent &event : this->events)
        events += (events.isEmpty() ? "" : ",") + encodeEvent(event);
    Writer w;
    w.text("platform", platform);
    w.text("appVersion", appVersion);
    w.text("osVersion", osVersion);
    w.raw("events", '[' + events + ']');
    return w.object();
}

std::expected<ClientMetricsBatch, BatchDecodingError> ClientMetricsBatch::decode(const QByteArray &json)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Failure(BatchDecodingError{BatchDecodingError::Kind::dataCorrupted,
                                          {},
                                          QStringLiteral("The given data was not valid JSON.")});
    if (!document.isObject())
        return Failure(
            BatchDecodingError{BatchDecodingError::Kind::typeMismatch,
                               {},
                               QStringLiteral("Expected to decode Dictionary but found another type.")});
    const Reader r(document.object(), {});
    if (!r.onlyKeys({"platform", "appVersion", "osVersion", "events"}))
        return r.corrupted();
    ClientMetricsBatch batch;
    // All three strings are read before any is judged, so a missing osVersion is reported ahead of
    // an unknown platform.
    for (auto [key, field] :
         {std::pair{"platform", &batch.platform}, std::pair{"appVersion", &batch.appVersion},
          std::pair{"osVersion", &batch.osVersion}}) {
        auto text = r.string(key);
        if (!text)
            return Failure(text.error());
        *field = *text;
    }
    if (!isKnownPlatform(batch.platform))
        return r.corrupted();
    // An empty optional never equals a string, so this refuses both an invalid version and a valid
    // one that is not in its normal form: "1.2.3+45" normalises to "1.2.3" and differs.
    if (MetricsVersion::normalizedAppVersion(batch.appVersion) != batch.appVersion)
        return r.corrupted();
    if (!isSystemVersion(batch.osVersion))
        return r.corrupted();
    const auto events = r.value("events", QJsonValue::Array, "Array<ClientMetricEvent>");
    if (!events)
        return Failure(events.error());
    const QJsonArray array = events->toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // A count of the wrong type in the third event gets the path events, Index 2, count; a
        // count out of range stops at Index 2.
        auto event = decodeEvent(array.at(i), {QStringLiteral("events"), QStringLiteral("Index %1").arg(i)});
        if (!event)
            return Failure(event.error());
        batch.events.append(*event);
    }
    // The size is checked after the events are decoded, so in a list that is too long an invalid
    // event is reported first.
    if (batch.events.isEmpty() || batch.events.size() > maxEvents)
        return r.corrupted();
    return batch;
}
