/*
 * Accepts loopback connections and either joins each one to a new connection to the target port or
 * parks it unanswered. The silent flag is read when a connection is taken up, so a change of it
 * leaves relayed connections alone.
 */
#include "peers/tcp_forwarder.h"

#include <QHostAddress>

TcpForwarder::TcpForwarder(quint16 target, QObject *parent)
    : QObject(parent)
    , m_target(target)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the loop takes them until none
        // is left.
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            if (m_silent)
                hold(client);
            else
                relay(client);
        }
    });
}

bool TcpForwarder::listen(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return false;
    // With port 0 the system chooses, so the real number is read back from the server.
    m_port = m_server.serverPort();
    return true;
}

// Bytes from the client wait in its own buffer until the far side is connected.
void TcpForwarder::relay(QTcpSocket *client)
{
    client->setParent(this);
    auto *upstream = new QTcpSocket(this);
    const auto pass = [](QTcpSocket *from, QTcpSocket *to) {
        if (to->state() == QAbstractSocket::ConnectedState)
            to->write(from->readAll());
    };
    connect(client, &QTcpSocket::readyRead, upstream, [=] { pass(client, upstream); });
    connect(upstream, &QTcpSocket::readyRead, client, [=] { pass(upstream, client); });
    // Passes on what the client sent before the far side was connected.
    connect(upstream, &QTcpSocket::connected, client, [=] { pass(client, upstream); });
    connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
    connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    upstream->connectToHost(QHostAddress::LocalHost, m_target);
}

void TcpForwarder::hold(QTcpSocket *client)
{
    client->setParent(this);
    m_held << client;
}

void TcpForwarder::setSilent(bool silent)
{
    m_silent = silent;
    if (silent)
        return;
    for (QTcpSocket *client : std::as_const(m_held)) {
        // Closes at once, dropping whatever bytes were received.
        client->abort();
        client->deleteLater();
    }
    m_held.clear();
}
