#pragma once

#include "api/http_client.h"
#include "core/moment.h"
#include "core/secure_store.h"
#include "models/game.h"
#include "models/match.h"
#include "models/match_requests.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

// The "/match" endpoint family. Every call copies what it needs before its
// first suspension, so the service may go away while its calls run.
class MatchService {
public:
    explicit MatchService(HttpClientOptions options = {});

    QString baseUrl() const;

    QCoro::Task<Match> getMatch(QString id) const;
    QCoro::Task<QJsonValue> join(QString id) const;
    QCoro::Task<QList<Match>> syncFromDate(Moment moment) const;
    QCoro::Task<QList<Match>> getMatches(MatchesFilter filter) const;
    QCoro::Task<QList<Match>> getMatchesByPlatformAndGame(QString gameId, PlatformId platform,
                                                          qint64 skip) const;
    // Runs its request in a short-lived background thread; fails with a plain
    // Exception carrying the error's text.
    QCoro::Task<QList<PlatformGame>> getGamesMatchesByPlatform(qint64 page, qint64 platformId) const;
    QCoro::Task<QList<PlatformWithGameMatches>> getPlatformsWithGameMatches() const;
    QCoro::Task<QJsonValue> getGamesRecomendations(qint64 platformId) const;
    // Never fails: a failure gives {"message": "NETWORK_ERROR", "error": "Network error"}.
    QCoro::Task<QJsonValue> matchGetRequest(QString path) const;
    // Never fails: a failure gives {"error": true, "message": "NETWORK_ERROR"}.
    QCoro::Task<QJsonObject> matchPostRequest(QJsonObject body) const;
    QCoro::Task<Match> updateMatch(QString id, EditMatchModel edit) const;
    QCoro::Task<Match> blockUserFromMatch(BlockMatchUserDto dto) const;
    QCoro::Task<Match> unblockUserFromMatch(BlockMatchUserDto dto) const;
    QCoro::Task<QJsonValue> cancellMatch(QString id) const;
    // The room token; it is never logged.
    QCoro::Task<QString> getTokenForLiveMatchRoom(JoinLiveMatchRoomDto dto) const;
    // The virtual-LAN setup key, or none; never fails and never logs the key.
    QCoro::Task<std::optional<QString>> getNetbirdKey(QString matchId) const;

    const HttpClient &httpClient() const { return m_client; }

private:
    QCoro::Task<Match> changeBlock(QString path, BlockMatchUserDto dto) const;

    SecureStore m_store;
    HttpClient m_client;
};
