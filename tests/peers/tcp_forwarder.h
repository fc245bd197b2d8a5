#pragma once

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

// A plain TCP relay on 127.0.0.1 in front of another loopback port, run on the
// test's event loop: what a program that takes the helper daemon's port first
// can do, or a network between the client and the service. It can give the port
// up and keep relaying on the connections it has already accepted, and it can
// play a silent service that accepts connections and never answers.
class TcpForwarder : public QObject {
public:
    explicit TcpForwarder(quint16 target, QObject *parent = nullptr);

    // Listens on the port (0: a free one); false when it cannot.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    // Closes the listener; accepted connections go on as before.
    void stopListening() { m_server.close(); }
    // While silent, connections are accepted and held without a byte in either
    // direction; ending the silence closes the held ones, as a service that
    // starts again does, and later connections are relayed.
    void setSilent(bool silent);

private:
    void relay(QTcpSocket *client);
    void hold(QTcpSocket *client);

    QTcpServer m_server;
    quint16 m_target;
    quint16 m_port = 0;
    bool m_silent = false;
    QList<QTcpSocket *> m_held;
};
