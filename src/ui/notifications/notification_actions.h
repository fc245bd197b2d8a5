#pragma once

#include "models/enumerations.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class PagingZone;

// What the notification views do (one instance for all of them): the page's opening, pull-to-refresh and
// paging on the process-wide NotificationsBloc, the answers of a request item and the click of an invitation
// item, each as the live channel command or the navigation it stands for (an item's swipe to delete has its
// own controller).
class NotificationActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double refreshPull READ refreshPullDistance CONSTANT)
    // The holder's notifications, one row per notification (NotificationListModel's roles).
    Q_PROPERTY(QAbstractItemModel *notifications READ notifications CONSTANT)
    // What the box under the list shows.
    Q_PROPERTY(View view READ view NOTIFY viewChanged)

public:
    // Spinner while loading (the rows so far stay above it), Empty or Failed
    // when there is no row, None under a list.
    enum View { Spinner, Empty, Failed, None };
    Q_ENUM(View)

    // A pull of the list past its top edge by this many pixels refreshes it.
    static constexpr double refreshPull = 80;

    explicit NotificationActions(QObject *parent = nullptr);

    double refreshPullDistance() const { return refreshPull; }
    QAbstractItemModel *notifications() const;
    View view() const;
    static View viewFor(BlocStatus status, bool empty);

    // At least 90 % of the way down a list that can scroll.
    Q_INVOKABLE static bool isBottom(double position, double maxExtent);
    // The match room of an invitation whose path is the match id, the id as one
    // segment; the empty text for a notification that opens nothing (system ones
    // and those without a path).
    Q_INVOKABLE static QString targetOf(int type, const QString &path);

    // The page is first shown: load the next page, follow the cache, mark all read.
    // Until it closes, a list that reaches the last row asks for the next page (the
    // popup's list only reads what is loaded).
    Q_INVOKABLE void openPage();
    Q_INVOKABLE void closePage();
    // The bell's popup opens: load the next page and mark all read.
    Q_INVOKABLE void openPopup() const;
    Q_INVOKABLE void refresh() const;
    Q_INVOKABLE void accept(const QString &senderId) const;
    Q_INVOKABLE void reject(const QString &senderId) const;
    Q_INVOKABLE void open(int type, const QString &path) const;

signals:
    void viewChanged();

private:
    PagingZone *m_paging;
    int m_openPages = 0;
};
