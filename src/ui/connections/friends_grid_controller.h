#pragma once

#include "models/enumerations.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class FriendshipsBloc;
class PagingZone;

// The friends grid over the process-wide friends holder: which state to draw,
// the grid's columns, paging near the end and the refresh that starts over.
class FriendsGridController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *friends READ friends CONSTANT)
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    // A spinner tile follows the friends while more can load.
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY viewChanged)

public:
    enum View { Spinner, Empty, Failed, Grid };
    Q_ENUM(View)

    static constexpr double maximumTileWidth = 250;
    static constexpr double spacing = 16;

    explicit FriendsGridController(QObject *parent = nullptr);
    FriendsGridController(FriendshipsBloc &friendships, QObject *parent);

    QAbstractItemModel *friends() const;
    View view() const;
    // What the grid shows for the holder's status and whether it holds no friend.
    static View viewFor(BlocStatus status, bool empty);
    bool hasMore() const;

    // The fewest columns whose tiles, 16 px apart, are at most 250 px wide; at least one.
    Q_INVOKABLE static int columnsFor(double width);
    // The width of one tile at that many columns.
    Q_INVOKABLE static double tileWidthFor(double width);

    // The first show: the next page (the holder ignores it once all are loaded).
    Q_INVOKABLE void start();
    // Empties the grid and loads from the first page.
    Q_INVOKABLE void refresh();
    // The ChatUser of a friend's row ("id", "name", "thumb", "username"), the
    // direct chat page's extra object.
    Q_INVOKABLE static QVariant chatUserOf(const QString &id, const QString &name, const QString &thumb,
                                           const QString &username);

signals:
    void viewChanged();

private:
    FriendshipsBloc *m_friendships;
    PagingZone *m_paging;
};
