#pragma once

#include "TovrikCore/model/ModelError.h"
#include "TovrikCore/model/ModelReply.h"
#include "TovrikCore/model/Rewrite.h"
#include "TovrikCore/runtime/CancelToken.h"

#include <QCoroTask>
#include <QNetworkReply>
#include <QString>

#include <expected>
#include <variant>

// A failure of the HTTP client itself, passed on unchanged: no connection, time-out, or the
// request aborted through its cancel token (QNetworkReply::OperationCanceledError).
struct NetworkFailure
{
    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
    QString description; // the client's own text, for log lines

    bool isCancellation() const { return code == QNetworkReply::OperationCanceledError; }

    friend bool operator==(const NetworkFailure &, const NetworkFailure &) = default;
};

// An event payload that is not the JSON it should be.
struct DecodingFailure
{
    QString description; // the decoder's text; never the payload itself

    friend bool operator==(const DecodingFailure &, const DecodingFailure &) = default;
};

// A failure of a service the model relies on that is neither the server's nor the network's,
// passed on unchanged (the account's credential store, for one).
struct ServiceFailure
{
    QString description;

    friend bool operator==(const ServiceFailure &, const ServiceFailure &) = default;
};

// Why a text model gave no reply. The pipeline picks the chip's text per alternative.
using TextModelFailure = std::variant<ModelError, NetworkFailure, DecodingFailure, ServiceFailure>;
using TextModelResult = std::expected<ModelReply, TextModelFailure>;

// The failure's text for log lines: a model error's description, else the underlying message.
QString describe(const TextModelFailure &failure);

// What the job pipeline talks to instead of the server. Used from the main thread; several
// `rewrite` calls may be under way at once.
class TextModel
{
public:
    virtual ~TextModel() = default;

    // The display name, written into the pipeline's log lines.
    virtual QString name() const = 0;

    // Asks for one rewrite of the selected `text`. Arguments are taken by value: the coroutine
    // outlives the caller's expression. Cancelling `token` aborts the request, which then ends
    // with the network's cancellation failure.
    virtual QCoro::Task<TextModelResult> rewrite(Rewrite rewrite, QString text, CancelToken token = {}) = 0;

    // Starts background work that makes the next request faster; never blocks, never fails.
    virtual void warm() = 0;
};
