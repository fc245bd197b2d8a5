#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class PagingZone;

// What the notification views do (one instance for all of them): the page's opening, pull-to-refresh and paging
// on the process-wide NotificationsBloc, the answers of a request item, the
// click of an invitation item and its swipe to delete, each as the live channel
// command or the navigation it stands for.
class NotificationActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double refreshPull READ refreshPullDistance CONSTANT)
    // The holder's notifications, one row per notification (NotificationListModel's roles).
    Q_PROPERTY(QAbstractItemModel *notifications READ notifications CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // BlocStatus: 0 initial, 1 success, 2 failure.
    Q_PROPERTY(int status READ status NOTIFY statusChanged)

public:
    // A pull of the list past its top edge by this many pixels refreshes it.
    static constexpr double refreshPull = 80;

    explicit NotificationActions(QObject *parent = nullptr);

    double refreshPullDistance() const { return refreshPull; }
    QAbstractItemModel *notifications() const;
    int count() const;
    int status() const;

    // At least 90 % of the way down a list that can scroll.
    Q_INVOKABLE static bool isBottom(double position, double maxExtent);
    // The match room of an invitation whose path is the match id, the id as one
    // segment; the empty text for a notification that opens nothing (system ones
    // and those without a path).
    Q_INVOKABLE static QString targetOf(int type, const QString &path);

    // The page is first shown: load the next page, follow the cache, mark all read.
    Q_INVOKABLE void openPage() const;
    // The bell's popup opens: load the next page and mark all read.
    Q_INVOKABLE void openPopup() const;
    Q_INVOKABLE void refresh() const;
    Q_INVOKABLE void scrolled(double position, double maxExtent);
    Q_INVOKABLE void accept(const QString &senderId) const;
    Q_INVOKABLE void reject(const QString &senderId) const;
    Q_INVOKABLE void open(int type, const QString &path) const;
    // The row leaves when the service acknowledges the deletion.
    Q_INVOKABLE void remove(const QString &notificationId) const;

signals:
    void countChanged();
    void statusChanged();

private:
    PagingZone *m_paging;
};
