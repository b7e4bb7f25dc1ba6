#pragma once

#include "TovrikCore/account/AccountHttp.h"

#include <QCoro/QCoroSignal>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>

// A scripted server for the account: answers each request from a handler, and can hold replies
// until the test releases them, so a test can act while a request is under way.
class FakeAccountTransport : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<std::expected<HttpResponse, NetworkError>(const HttpRequest &)>;

    Handler handler = [](const HttpRequest &) { return HttpResponse{404, {}}; };
    bool holding = false;
    std::vector<HttpRequest> requests;

    int count(const QString &pathEnd) const
    {
        int n = 0;
        for (const auto &r : requests)
            n += r.url.path().endsWith(pathEnd) ? 1 : 0;
        return n;
    }

    int held() const { return m_held; }
    void release()
    {
        holding = false;
        emit released();
    }

    AccountTransport transport()
    {
        return [this](HttpRequest request) -> QCoro::Task<std::expected<HttpResponse, NetworkError>> {
            requests.push_back(request);
            if (holding) {
                ++m_held;
                co_await qCoro(this, &FakeAccountTransport::released);
                --m_held;
            }
            co_return handler(request);
        };
    }

Q_SIGNALS:
    void released();

private:
    int m_held = 0;
};

// A token whose middle piece is this JSON; the other two pieces are not read.
inline QString tokenWithPayload(const QByteArray &json)
{
    return QStringLiteral("eyJhbGciOiJub25lIn0.") +
           QString::fromLatin1(
               json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           QStringLiteral(".sig");
}

inline HttpResponse json(int status, const QByteArray &body)
{
    return HttpResponse{status, {}, body};
}

#include <ostream>
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
