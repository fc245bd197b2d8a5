#pragma once

#include "live/live_commands.h"
#include "models/enumerations.h"
#include "state/matches/matches_state.h"
#include "ui/chat/chat_history_rows.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ChatHistorySession;
class LiveEventSubscription;
class MatchesBloc;
class MessageBloc;
class UserBloc;
struct MatchWithGame;

// One match room on screen: selects the match in the shared matches holder,
// shows it as soon as it is known (with its game), and while it is shown makes
// it the live channel's current room and the user's open room, follows the
// channel's losses and returns of the connection, drives the
// shared message holder for the room's chat (first page, live watch, older
// pages, reset on leaving) and joins the signed-in user on request.
class MatchRoomController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The match id from the route; read once when the page is complete.
    Q_PROPERTY(QString matchId READ matchId WRITE setMatchId NOTIFY matchIdChanged)
    Q_PROPERTY(bool hasMatch READ hasMatch NOTIFY matchChanged)
    // The match could not be loaded (no answer, a failure, or no such match).
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY matchChanged)
    // The translation key of that failure: a missing match or one that did not load.
    Q_PROPERTY(QString loadFailureKey READ loadFailureKey NOTIFY matchChanged)
    Q_PROPERTY(QString title READ title NOTIFY matchChanged)
    Q_PROPERTY(QString description READ description NOTIFY matchChanged)
    // MatchStatus position.
    Q_PROPERTY(int status READ status NOTIFY matchChanged)
    Q_PROPERTY(QString owner READ owner NOTIFY matchChanged)
    Q_PROPERTY(QStringList joined READ joined NOTIFY matchChanged)
    Q_PROPERTY(QStringList blocked READ blocked NOTIFY matchChanged)
    Q_PROPERTY(bool lanEnabled READ lanEnabled NOTIFY matchChanged)
    Q_PROPERTY(QDateTime date READ date NOTIFY matchChanged)
    // The date as the details and the edit field show it: local "yyyy-MM-dd HH:mm".
    Q_PROPERTY(QString dateText READ dateText NOTIFY matchChanged)
    Q_PROPERTY(QString gameName READ gameName NOTIFY matchChanged)
    // The game's background image address; empty when the game has none.
    Q_PROPERTY(QString gameBackground READ gameBackground NOTIFY matchChanged)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY matchChanged)
    // Owner or joined player: may write in the chat.
    Q_PROPERTY(bool isPlayer READ isPlayer NOTIFY matchChanged)
    // Finished or cancelled.
    Q_PROPERTY(bool ended READ ended NOTIFY matchChanged)
    // The LAN panel's place: a running match with its LAN switch on.
    Q_PROPERTY(bool showsLan READ showsLan NOTIFY matchChanged)
    // The match row as the chat bar reads it ("status", "user", "joined").
    Q_PROPERTY(QVariantMap matchRow READ matchRow NOTIFY matchChanged)
    // Counts the deliveries of the selected match: every new row of it, even one
    // that changes nothing shown here, gives a new number.
    Q_PROPERTY(int delivery READ delivery NOTIFY matchChanged)
    Q_PROPERTY(ChatHistoryRows *messages READ messages CONSTANT)
    Q_PROPERTY(Chat chat READ chat NOTIFY chatChanged)
    // The note of a chat that is PlayersOnly: it opens once the viewer joins,
    // or, in an ended match, stays with its players. Empty otherwise.
    Q_PROPERTY(QString playersOnlyKey READ playersOnlyKey NOTIFY chatChanged)
    // A page failed while messages are shown: they stay, with a retry above
    // them; the page is asked again on request or once the live channel connects.
    Q_PROPERTY(bool pageFailed READ pageFailed NOTIFY chatChanged)
    Q_PROPERTY(bool joining READ joining NOTIFY joinChanged)
    Q_PROPERTY(bool joinFailed READ joinFailed NOTIFY joinChanged)
    // Whether the page shows. A covered room page keeps its room open; shown
    // again after a newer room page took the room (a match, another match over
    // it, then Back), it takes the room back.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    // What the chat area shows, first match wins: PlayersOnly (the viewer is
    // no player, so the history is not asked), Failed (failure, nothing
    // loaded), Empty (nothing, history complete), Loading (initial, nothing), List.
    enum Chat { Failed, Empty, Loading, List, PlayersOnly };
    Q_ENUM(Chat)

    // A bus command: name and data.
    using Command = std::function<void(const QString &, const QVariant &)>;
    // Follows one bus event of the live channel; dropping the view ends it.
    using Subscriber = std::function<std::unique_ptr<LiveEventSubscription>(const QString &)>;
    // Joins the signed-in user to a match on the service and in the cache.
    using Joiner = std::function<QCoro::Task<>(QString matchId, QString userId)>;

    // The locator's holders, the live channel and the service.
    explicit MatchRoomController(QObject *parent = nullptr);
    MatchRoomController(MatchesBloc &matches, MessageBloc &messages, UserBloc &user, Command command,
                        Subscriber subscriber, Joiner joiner, QObject *parent);
    ~MatchRoomController() override;

    QString matchId() const { return m_matchId; }
    void setMatchId(const QString &id);
    bool hasMatch() const { return m_shown != nullptr; }
    int delivery() const { return m_delivery; }
    bool loadFailed() const { return !m_shown && m_failure.has_value(); }
    QString loadFailureKey() const;
    QString title() const;
    QString description() const;
    int status() const;
    QString owner() const;
    QStringList joined() const;
    QStringList blocked() const;
    bool lanEnabled() const;
    QDateTime date() const;
    QString dateText() const;
    QString gameName() const;
    QString gameBackground() const;
    bool isOwner() const;
    bool isPlayer() const;
    bool ended() const;
    bool showsLan() const;
    QVariantMap matchRow() const;
    ChatHistoryRows *messages() const;
    Chat chat() const;
    QString playersOnlyKey() const;
    // The chat area's rule over the room's opening, the history holder's status,
    // whether it holds no message and whether the history is complete.
    static Chat chatFor(bool roomOpen, BlocStatus status, bool empty, bool complete);
    bool pageFailed() const;
    // Asks again for the chat's page that failed.
    Q_INVOKABLE void retryOlderPage();
    bool joining() const { return m_joining; }
    bool joinFailed() const { return m_joinFailed; }

    // Selects the match; QML calls it through componentComplete.
    void start();
    // Selects the match again after its load failed.
    Q_INVOKABLE void retry();
    bool shown() const { return m_pageShown; }
    void setShown(bool shown);
    // Away from a match that could not be loaded: back where the person came
    // from, or to the match list when there is nothing to go back to.
    Q_INVOKABLE void leave();
    // Joins the signed-in user; on success the room shows the user among the
    // joined players at once, before the cached row comes back.
    Q_INVOKABLE void join();
    // The invitation text: "SHARE.TEXT" with the game's name and the match link.
    Q_INVOKABLE QString shareText() const;
    // Puts the invitation on the clipboard (Linux has no share sheet) and says so.
    Q_INVOKABLE void share() const;
    // The public web address's match link; the base is the optional
    // configuration key "PUBLIC_WEB_URL".
    static QString matchLink(const QString &matchId);
    static constexpr const char *defaultPublicWebUrl = "https://quorvane.app";

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void shownChanged();
    void matchIdChanged();
    // Also the room's rebuild when the live connection is lost or back.
    void matchChanged();
    void chatChanged();
    void joinChanged();

private:
    void followSelection();
    void openRoom();
    void closeRoom();
    void followConnection();
    QCoro::Task<> runJoin(QString matchId, QString userId);
    void setJoin(bool joining, bool failed);
    void askHistoryAsPlayer();

    MatchesBloc &m_matches;
    MessageBloc &m_messageBloc;
    UserBloc &m_user;
    LiveCommands m_commands;
    Subscriber m_subscriber;
    Joiner m_joiner;
    QString m_matchId;
    bool m_started = false;
    bool m_pageShown = true;
    // The delivery on screen; a new delivery of the selected match is a new object.
    std::shared_ptr<const MatchWithGame> m_shown;
    int m_delivery = 0;
    // The selection's failed load, for this page's match only.
    std::optional<SelectedMatchFailure> m_failure;
    // Set by a successful join until the next delivery brings the cached row.
    QStringList m_joinedOverride;
    bool m_hasJoinedOverride = false;
    bool m_roomOpen = false;
    // The match whose room is open: the match id may change before the room closes.
    QString m_openRoom;
    // "disconnected_socket" and "connected_socket" while the room is open.
    std::vector<std::unique_ptr<LiveEventSubscription>> m_connectionEvents;
    // The chat's history over the shared message holder; open once the
    // chat's first page and live watch were asked (the viewer is a player).
    ChatHistorySession *m_history;
    bool m_joining = false;
    bool m_joinFailed = false;
};
