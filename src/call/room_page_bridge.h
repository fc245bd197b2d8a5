#pragma once

#include <QObject>
#include <QString>

// The object the room's page reaches through the web channel. C++ sends a
// command with an id; the page answers it with the same id, and reports
// snapshots, devices, events, audio bands and chosen devices it lacks on its
// own. Payloads are JSON texts, checked by the receiver (the page is never
// trusted to be well-formed).
class RoomPageBridge : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    // Called by the page once its script runs: {"supported", "version", "secure"}.
    void ready(const QString &info) { emit readied(info); }
    void reply(int id, bool ok, const QString &payload) { emit replied(id, ok, payload); }
    void report(const QString &kind, const QString &payload) { emit reported(kind, payload); }

signals:
    // To the page.
    void command(int id, const QString &name, const QString &arguments);
    // From the page.
    void readied(const QString &info);
    void replied(int id, bool ok, const QString &payload);
    void reported(const QString &kind, const QString &payload);
};
