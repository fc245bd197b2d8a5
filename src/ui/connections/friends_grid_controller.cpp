/*
 * Presents the shared FriendshipsBloc to the grid. The holder keeps the friends, the load status
 * and whether the end is reached, and the controller derives from them what to draw. start() asks
 * for the first page and PagingZone for later ones; the holder's state changes are passed on as
 * viewChanged.
 */
#include "ui/connections/friends_grid_controller.h"

#include "models/user.h"
#include "shell/service_locator.h"
#include "state/friendships/friendships_bloc.h"
#include "ui/components/paging_zone.h"

#include <cmath>

FriendsGridController::FriendsGridController(QObject *parent)
    : FriendsGridController(ServiceLocator::instance().get<FriendshipsBloc>(), parent)
{
}

FriendsGridController::FriendsGridController(FriendshipsBloc &friendships, QObject *parent)
    : QObject(parent)
    , m_friendships(&friendships)
    , m_paging(new PagingZone([this] { m_friendships->load(false); }, this))
{
    m_paging->serve(m_friendships->friendshipsUsers(), [this] {
        // An empty list is left to start() and refresh(), so paging applies only once rows exist
        // and the end is not reached.
        return !m_friendships->hasReachedMax() && m_friendships->friendshipsUsers()->rowCount() > 0;
    });
    connect(m_friendships, &StateHolderBase::stateChanged, this, &FriendsGridController::viewChanged);
}

QAbstractItemModel *FriendsGridController::friends() const
{
    return m_friendships->friendshipsUsers();
}

FriendsGridController::View FriendsGridController::view() const
{
    return viewFor(m_friendships->status(), m_friendships->friendshipsUsers()->rowCount() == 0);
}

FriendsGridController::View FriendsGridController::viewFor(BlocStatus status, bool empty)
{
    switch (status) {
    case BlocStatus::initial:
        return Spinner;
    case BlocStatus::success:
        return empty ? Empty : Grid;
    case BlocStatus::failure:
        // A failure with friends already loaded keeps them on screen.
        return empty ? Failed : Grid;
    }
    return Spinner;
}

bool FriendsGridController::hasMore() const
{
    return !m_friendships->hasReachedMax();
}

int FriendsGridController::columnsFor(double width)
{
    // Written as a negation so that NaN also gives one column.
    if (!(width > 0))
        return 1;
    // A width of 800 gives 816 / 266 = 3.07, rounded up to 4 columns of 188; 3 columns would be
    // 256 wide, over the maximum.
    return std::max(1, static_cast<int>(std::ceil((width + spacing) / (maximumTileWidth + spacing))));
}

double FriendsGridController::tileWidthFor(double width)
{
    const int columns = columnsFor(width);
    return std::max(0.0, (width - spacing * (columns - 1)) / columns);
}

void FriendsGridController::start()
{
    m_friendships->load(false);
}

void FriendsGridController::refresh()
{
    m_friendships->restore();
    m_friendships->load(true);
}

QVariant FriendsGridController::chatUserOf(const QString &id, const QString &name, const QString &thumb,
                                           const QString &username)
{
    return QVariant::fromValue(ChatUser{id, name, thumb, username});
}
