/*
 * Links the notification views to the shared NotificationsBloc, the live commands and the router.
 * Rows and status are read from the bloc on each call; the only state kept here is the number of
 * open pages, which switches paging on. The page and the popup both load and mark all read when
 * they open, but only the page is counted.
 */
#include "ui/notifications/notification_actions.h"

#include "models/enumerations.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "state/notifications/notifications_bloc.h"
#include "ui/components/paging_zone.h"
#include "ui/connections/invoke_live_command.h"

#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

NotificationsBloc &notificationsHolder()
{
    return ServiceLocator::instance().get<NotificationsBloc>();
}

// Answers to a request whose sender is unknown are not sent.
void answerRequest(void (LiveCommands::*answer)(const QString &) const, const QString &senderId)
{
    if (senderId.isEmpty())
        return;
    (liveCommands().*answer)(senderId);
}

} // namespace

NotificationActions::NotificationActions(QObject *parent)
    : QObject(parent)
    , m_paging(new PagingZone([] { notificationsHolder().load(false); }, this))
{
    // Paging needs an open page, more to fetch and at least one row; the first load of an empty
    // list is left to openPage() and refresh().
    m_paging->serve(notificationsHolder().data(), [this] {
        return m_openPages > 0 && !notificationsHolder().hasReachedMax() &&
               notificationsHolder().data()->rowCount() > 0;
    });
    // view() depends on both the status and the row count, so both signals are needed. Without the
    // second, removing the last row under an unchanged status would leave the box at None.
    connect(&notificationsHolder(), &NotificationsBloc::stateChanged, this,
            &NotificationActions::viewChanged);
    connect(notificationsHolder().data(), &RecordListModel::countChanged, this,
            &NotificationActions::viewChanged);
}

QAbstractItemModel *NotificationActions::notifications() const
{
    return notificationsHolder().data();
}

NotificationActions::View NotificationActions::view() const
{
    return viewFor(notificationsHolder().status(), notificationsHolder().data()->rowCount() == 0);
}

NotificationActions::View NotificationActions::viewFor(BlocStatus status, bool empty)
{
    switch (status) {
    case BlocStatus::initial:
        return Spinner;
    case BlocStatus::success:
        return empty ? Empty : None;
    case BlocStatus::failure:
        // A failed load with rows already present shows no error box.
        return empty ? Failed : None;
    }
    return Spinner;
}

bool NotificationActions::isBottom(double position, double maxExtent)
{
    return PagingZone::reached(position, maxExtent);
}

QString NotificationActions::targetOf(int type, const QString &path)
{
    if (type == static_cast<int>(NotificationType::system) || path.isEmpty())
        return {};
    // The slash is encoded too: "a/b" becomes "/match/a%2Fb", still one segment.
    return u"/match/"_s + QString::fromLatin1(QUrl::toPercentEncoding(path));
}

void NotificationActions::openPage()
{
    // Counted before the load so that the paging condition already sees the page as open.
    ++m_openPages;
    notificationsHolder().load(false);
    notificationsHolder().watch();
    liveCommands().readAllNotifications();
}

void NotificationActions::closePage()
{
    // A surplus close must not go below 0, or the next openPage() would only reach 0 and paging
    // would stay off.
    m_openPages = std::max(0, m_openPages - 1);
}

void NotificationActions::openPopup() const
{
    notificationsHolder().load(false);
    liveCommands().readAllNotifications();
}

void NotificationActions::refresh() const
{
    notificationsHolder().restore();
    notificationsHolder().load(true);
}

void NotificationActions::accept(const QString &senderId) const
{
    answerRequest(&LiveCommands::acceptConnection, senderId);
}

void NotificationActions::reject(const QString &senderId) const
{
    answerRequest(&LiveCommands::rejectConnection, senderId);
}

void NotificationActions::open(int type, const QString &path) const
{
    const QString target = targetOf(type, path);
    if (!target.isEmpty())
        ServiceLocator::instance().get<Router>().push(target);
}
