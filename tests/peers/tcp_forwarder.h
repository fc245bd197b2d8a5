#pragma once

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

// A plain TCP relay on 127.0.0.1 in front of another loopback port, run on the
// test's event loop: what a program that takes the helper daemon's port first
// can do. It can give the port up and keep relaying on the connections it has
// already accepted.
class TcpForwarder : public QObject {
public:
    explicit TcpForwarder(quint16 target, QObject *parent = nullptr);

    // Listens on the port (0: a free one); false when it cannot.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    // Closes the listener; accepted connections go on as before.
    void stopListening() { m_server.close(); }

private:
    void relay(QTcpSocket *client);

    QTcpServer m_server;
    quint16 m_target;
    quint16 m_port = 0;
};
