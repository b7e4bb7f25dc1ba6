#include "TovrikCore/model/ModelError.h"

#include "TovrikCore/app/CoreStrings.h"

namespace {

ModelError::Kind kindForCode(const QString &code)
{
    using Kind = ModelError::Kind;
    if (code == u"unauthorized")
        return Kind::refused;
    if (code == u"waitlisted")
        return Kind::waitlisted;
    if (code == u"too_long")
        return Kind::tooLong;
    // The server has used both spellings; no other mix of capitals is the rate limit.
    if (code == u"rate_limited" || code == u"RATE_LIMITED")
        return Kind::rateLimited;
    if (code == u"upstream")
        return Kind::upstream;
    return Kind::http;
}

ModelError::Kind kindForStatus(qint64 status)
{
    using Kind = ModelError::Kind;
    switch (status) {
    case 401:
        return Kind::refused;
    case 413:
        return Kind::tooLong;
    case 429:
        return Kind::rateLimited;
    default:
        return Kind::http;
    }
}

} // namespace

ModelError::ModelError(qint64 status, const std::optional<QString> &code)
    : ModelError(code ? kindForCode(*code) : kindForStatus(status))
{
    if (m_kind == Kind::http) {
        m_status = status;
        m_code = code;
    }
}

QString ModelError::errorDescription() const
{
    switch (m_kind) {
    case Kind::http:
        //: An error, with the HTTP status code
        return CoreStrings::tr("The model answered with HTTP %1.").arg(m_status);
    case Kind::emptyReply:
        //: An error
        return CoreStrings::tr("The model sent back nothing.");
    case Kind::truncated:
        //: An error
        return CoreStrings::tr("The model's reply was cut short.");
    case Kind::refused:
        // Whichever credentials were used, the server's refusal reads as the developer token's.
        //: An error
        return CoreStrings::tr("The server refused the developer token.");
    case Kind::tooLong:
        //: An error
        return CoreStrings::tr("The text is too long.");
    case Kind::rateLimited:
        //: An error
        return CoreStrings::tr("Too many requests.");
    case Kind::upstream:
        //: An error
        return CoreStrings::tr("The model failed.");
    case Kind::waitlisted:
        //: An error
        return CoreStrings::tr("The account is on the waitlist.");
    case Kind::signedOut:
        //: An error
        return CoreStrings::tr("Sign in to use Tovrik.");
    }
    Q_UNREACHABLE();
    return {};
}
