#pragma once

#include <QObject>
#include <QString>

// Lets the owner of a request abort it; the request then fails with the kind
// cancelled and the given reason as its message. One handle per request.
class CancelHandle : public QObject {
    Q_OBJECT

public:
    void cancel(const QString &reason);
    bool isCancelled() const { return m_cancelled; }
    const QString &reason() const { return m_reason; }

signals:
    void cancelled(const QString &reason);

private:
    bool m_cancelled = false;
    QString m_reason;
};
