#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// A text model's whole answer to one request, with what the server reported about it.
struct ModelReply
{
    // Every "delta" event's text, concatenated in arrival order, unchanged (not trimmed).
    QString text;
    // Token counts and the upstream model's timings from the "done" event; absent when not reported.
    std::optional<qint64> inputTokens;
    std::optional<qint64> outputTokens;
    std::optional<qint64> modelFirstByteMs;
    std::optional<qint64> modelMs;

    friend bool operator==(const ModelReply &, const ModelReply &) = default;
};
