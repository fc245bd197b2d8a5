#pragma once

#include "cache/records/match_data.h"
#include "core/logger.h"
#include "ui/components/view_log.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class LivekitBloc;
class LiveListBase;
class UserBloc;

// The match room's voice-room panel: shown for a running match to its owner
// and joined players while no room is held. Joining asks the service for a
// token, hands it to the room holder and opens the room page. The button is
// busy while its token request runs, so a second press sends nothing; a
// refused or failed request gives the button back with an error toast.
class VoiceJoinView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString matchId READ matchId WRITE setMatchId NOTIFY matchIdChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit VoiceJoinView(QObject *parent = nullptr);

    QString matchId() const { return m_matchId; }
    void setMatchId(const QString &matchId);
    bool shown() const;
    bool busy() const { return m_busy; }

    Q_INVOKABLE void join();

    Logger &logger() { return m_logger; }

signals:
    void matchIdChanged();
    void changed();

private:
    static QCoro::Task<> requestAndJoin(QPointer<VoiceJoinView> self, QString matchId, QString url);
    void followMatch();

    QPointer<LivekitBloc> m_holder;
    QPointer<UserBloc> m_user;
    QString m_matchId;
    std::optional<MatchData> m_match;
    QPointer<LiveListBase> m_matchList;
    Logger m_logger{uiLog(), QStringLiteral("MoleculeJoinToLiveKitRoom")};
    bool m_busy = false;
};
