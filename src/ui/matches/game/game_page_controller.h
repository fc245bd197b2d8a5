#pragma once

#include "models/enumerations.h"
#include "ui/components/paging_zone.h"

#include <QAbstractItemModel>
#include <QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class PlatformGameMatchesBloc;

// The game page: reads the game's cached row (fetched and stored when missing),
// loads its matches on the platform a page at a time through
// PlatformGameMatchesBloc and resets that holder when the page goes away. Until
// the holder has been reset for this page, the list shows as loading, so a
// previous game's matches never show on a new game page.
class GamePageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The games-database platform id from the route.
    Q_PROPERTY(int platform READ platform WRITE setPlatform NOTIFY started)
    // The service's game id from the route.
    Q_PROPERTY(QString game READ game WRITE setGame NOTIFY started)
    Q_PROPERTY(bool gameLoaded READ gameLoaded NOTIFY gameChanged)
    Q_PROPERTY(QString name READ name NOTIFY gameChanged)
    Q_PROPERTY(QString background READ background NOTIFY gameChanged)
    Q_PROPERTY(QString description READ description NOTIFY gameChanged)
    Q_PROPERTY(QAbstractItemModel *matches READ matches CONSTANT)
    Q_PROPERTY(Matches shown READ shown NOTIFY matchesChanged)
    // The page's scroll position goes here: the match list is laid out by hand.
    Q_PROPERTY(PagingZone *paging READ paging CONSTANT)

public:
    enum Matches { Loading, List, NoMatches, LoadingError };
    Q_ENUM(Matches)

    explicit GamePageController(QObject *parent = nullptr);
    GamePageController(PlatformGameMatchesBloc &bloc, QObject *parent);
    ~GamePageController() override;

    int platform() const { return m_platform; }
    void setPlatform(int platform) { m_platform = platform; }
    QString game() const { return m_game; }
    void setGame(const QString &game) { m_game = game; }
    bool gameLoaded() const { return m_gameLoaded; }
    QString name() const { return m_name; }
    QString background() const { return m_background; }
    QString description() const { return m_description; }
    QAbstractItemModel *matches() const;
    Matches shown() const;
    PagingZone *paging() const { return m_paging; }
    // What the match list shows: loading until the holder was reset for this
    // page, then by its status and whether it holds no match.
    static Matches shownFor(bool waitingForReset, BlocStatus status, bool empty);

    // Starts the game read and the first page; QML calls it through componentComplete.
    void start();
    Q_INVOKABLE void openMatch(const QString &matchId);

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void started();
    void gameChanged();
    void matchesChanged();

private:
    QCoro::Task<> readGame(QString gameId);
    void loadPage();

    PlatformGameMatchesBloc &m_bloc;
    PagingZone *m_paging;
    int m_platform = 0;
    QString m_game;
    bool m_gameLoaded = false;
    QString m_name;
    QString m_background;
    QString m_description;
    // The holder still shows what an earlier page left in it.
    bool m_waitingForReset = false;
};
