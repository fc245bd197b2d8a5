#pragma once

#include "core/logger.h"
#include "ui/components/view_log.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>

// Cancelling a match after the owner confirmed: the service's cancellation,
// then the home's per-platform games start again and the match lists show the
// match cancelled. A refusal shows the service's error toast.
class MatchCancelAction : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString matchId READ matchId WRITE setMatchId NOTIFY matchIdChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    // Sends the cancellation and tells the shared holders.
    using Canceller = std::function<QCoro::Task<>(QString)>;
    using Success = std::function<void()>;
    using Failure = std::function<void(const std::exception_ptr &)>;

    explicit MatchCancelAction(QObject *parent = nullptr);
    MatchCancelAction(Canceller canceller, Success success, Failure failure, QObject *parent);

    QString matchId() const { return m_matchId; }
    void setMatchId(const QString &id);
    bool busy() const { return m_busy; }

    // Runs to its end even when the confirmation closes meanwhile; then no
    // toast and no signal.
    Q_INVOKABLE void cancel();

signals:
    void matchIdChanged();
    void busyChanged();
    // The match is cancelled: the confirmation and the dialog close and the
    // match list replaces the room.
    void cancelled();
    void failed();

private:
    QCoro::Task<> run(QString id);
    void setBusy(bool busy);

    Canceller m_canceller;
    Success m_success;
    Failure m_failure;
    QString m_matchId;
    bool m_busy = false;
    Logger m_logger{uiLog(), QStringLiteral("MoleculeButtonCancellMatch")};
};
