#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// A failure of the text model that the user can be told about. A plain value: it crosses from
// the request's task to the pipeline and holds nothing shared.
class ModelError
{
public:
    enum class Kind {
        http,        // a non-200 reply whose status and code name no other case
        emptyReply,  // the server reported that the model produced nothing
        truncated,   // the reply was cut short (the model hit its output limit)
        refused,     // the server refused the credentials
        tooLong,     // the selection is over the server's limit
        rateLimited, // too many requests
        upstream,    // the model failed behind the server, or the stream ended without "done"
        waitlisted,  // the account is on the waitlist
        signedOut,   // no usable account session
    };

    // The error for a non-200 reply: `code` is the error code read from the body (absent when the
    // body had none). The code decides first, exactly and case-sensitively; the status counts only
    // when there is no code at all.
    ModelError(qint64 status, const std::optional<QString> &code);

    static ModelError http(qint64 status, const std::optional<QString> &code)
    {
        return ModelError(Kind::http, status, code);
    }
    static ModelError emptyReply() { return ModelError(Kind::emptyReply); }
    static ModelError truncated() { return ModelError(Kind::truncated); }
    static ModelError refused() { return ModelError(Kind::refused); }
    static ModelError tooLong() { return ModelError(Kind::tooLong); }
    static ModelError rateLimited() { return ModelError(Kind::rateLimited); }
    static ModelError upstream() { return ModelError(Kind::upstream); }
    static ModelError waitlisted() { return ModelError(Kind::waitlisted); }
    static ModelError signedOut() { return ModelError(Kind::signedOut); }

    Kind kind() const { return m_kind; }
    // The payload of `http`; 0 and absent for every other case.
    qint64 status() const { return m_status; }
    const std::optional<QString> &code() const { return m_code; }

    // The message for log lines and error reports, from the core's string table. The chip shows
    // shorter texts of its own.
    QString errorDescription() const;

    // Same case and, for `http`, equal status and equal code (absent differs from empty).
    friend bool operator==(const ModelError &, const ModelError &) = default;

private:
    explicit ModelError(Kind kind, qint64 status = 0, const std::optional<QString> &code = std::nullopt)
        : m_kind(kind), m_status(status), m_code(code)
    {
    }

    Kind m_kind;
    qint64 m_status;
    std::optional<QString> m_code;
};
