#pragma once

#include "TovrikCore/metrics/ClientMetricEvent.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>

// Why a metrics batch was refused, in the decoder's terms: a value of the wrong JSON type, a key
// that is missing, or data that is not a well-formed batch.
struct BatchDecodingError
{
    enum class Kind { typeMismatch, keyNotFound, dataCorrupted };
    Kind kind;
    QStringList codingPath; // keys and "Index N" from the top of the document to the failing value
    QString debugDescription;
    friend bool operator==(const BatchDecodingError &, const BatchDecodingError &) = default;
};

// The body of one metrics request.
struct ClientMetricsBatch
{
    static constexpr int maxEvents = 20;
    // The platform this client reports; the decoder also accepts the other clients' names.
    static constexpr const char *thisPlatform = "linux";

    QString platform;
    QString appVersion;
    QString osVersion;
    QList<ClientMetricEvent> events; // oldest first

    // Compact JSON with the keys in their fixed order. Checks nothing.
    QByteArray encode() const;

    // Accepts only a well-formed batch: the four keys, a known platform, a normalised
    // application version, a dotted system version, and 1 to 20 valid events.
    static std::expected<ClientMetricsBatch, BatchDecodingError> decode(const QByteArray &json);

    friend bool operator==(const ClientMetricsBatch &, const ClientMetricsBatch &) = default;
};
