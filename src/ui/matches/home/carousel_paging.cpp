/*
 * Turns the end of a carousel scroll into a request for more of that platform's games, sent only
 * when TileRules finds the offset close enough to the largest one.
 */
#include "ui/matches/home/carousel_paging.h"

#include "core/debug_output.h"
#include "shell/service_locator.h"
#include "state/games/platform_games_bloc.h"
#include "ui/components/view_log.h"
#include "ui/matches/tile_rules.h"

CarouselPaging *CarouselPaging::create(QQmlEngine *, QJSEngine *)
{
    return new CarouselPaging;
}

void CarouselPaging::scrollEnded(qint64 platform, double offset, double itemExtent, double maxOffset)
{
    if (!TileRules::carouselNearEnd(offset, itemExtent, maxOffset))
        return;
    DebugOutput::write(uiLog(), QStringLiteral("The end arrived"));
    ServiceLocator::instance().get<PlatformGamesBloc>().add(PlatformGamesFetched{{}, platform});
}
