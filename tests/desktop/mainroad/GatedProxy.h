#pragma once
// A TCP proxy between the program and the stand-in server that holds back the server's bytes while
// it is closed: a job's reply arrives when the test says so. Header-only, so that every main-road
// test file can hold a job at the server.
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <utility>

class GatedProxy
{
public:
    GatedProxy() { m_listener.listen(QHostAddress::LocalHost); }
    ~GatedProxy()
    {
        for (Link &link : m_links) {
            delete link.client;
            delete link.server;
        }
    }

    // The proxy's address for a server at `server`; connections are passed on to it.
    QUrl front(const QUrl &server)
    {
        m_upstream = server;
        QUrl url = server;
        url.setPort(m_listener.serverPort());
        QObject::connect(&m_listener, &QTcpServer::newConnection, [this] { accept(); });
        return url;
    }

    void setOpen(bool open)
    {
        m_open = open;
        if (open)
            for (Link &link : m_links)
                flush(link);
    }
    // Bytes the program has sent through the proxy so far.
    qint64 sent() const { return m_sent; }

private:
    struct Link
    {
        QTcpSocket *client = nullptr;
        QTcpSocket *server = nullptr;
        QByteArray held;
    };

    void accept()
    {
        while (QTcpSocket *client = m_listener.nextPendingConnection()) {
            client->setParent(nullptr);
            auto *server = new QTcpSocket;
            server->connectToHost(m_upstream.host(), quint16(m_upstream.port()));
            const qsizetype index = m_links.size();
            m_links.append(Link{client, server, {}});
            QObject::connect(client, &QTcpSocket::readyRead, [this, index] {
                Link &link = m_links[index];
                const QByteArray bytes = link.client->readAll();
                m_sent += bytes.size();
                link.server->write(bytes); // buffered until connected
            });
            QObject::connect(server, &QTcpSocket::readyRead, [this, index] {
                Link &link = m_links[index];
                link.held += link.server->readAll();
                if (m_open)
                    flush(link);
            });
            QObject::connect(client, &QTcpSocket::disconnected,
                             [this, index] { m_links[index].server->close(); });
            QObject::connect(server, &QTcpSocket::disconnected, [this, index] {
                if (m_open)
                    m_links[index].client->disconnectFromHost();
            });
        }
    }

    void flush(Link &link)
    {
        if (!link.held.isEmpty() && link.client->state() == QAbstractSocket::ConnectedState)
            link.client->write(std::exchange(link.held, {}));
        if (link.server->state() == QAbstractSocket::UnconnectedState)
            link.client->disconnectFromHost();
    }

    QTcpServer m_listener;
    QUrl m_upstream;
    QList<Link> m_links;
    bool m_open = true;
    qint64 m_sent = 0;
};
