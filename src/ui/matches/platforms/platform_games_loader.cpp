/*
 * Requests one platform's games once QML has set the properties, and keeps only their number for
 * the page.
 */
#include "ui/matches/platforms/platform_games_loader.h"

#include "api/rawg_service.h"
#include "core/debug_output.h"
#include "core/logger.h"
#include "ui/components/view_log.h"

#include <QPointer>

void PlatformGamesLoader::componentComplete()
{
    QCoro::connect(load(m_platform), this, [] {});
}

QCoro::Task<> PlatformGamesLoader::load(QString platform)
{
    QPointer<PlatformGamesLoader> self(this);
    try {
        const RawgService service;
        const QList<TinyRawgGame> games = co_await service.getPlatformGames(platform);
        // The page can be destroyed during the wait, so no member is touched before this test.
        if (!self)
            co_return;
        m_count = int(games.size());
        m_loaded = true;
        emit loadedChanged();
    } catch (...) {
        // The exception ends here, and m_loaded stays false.
        DebugOutput::write(uiLog(), QStringLiteral("Platform games error: ") +
                                        describeError(std::current_exception()));
    }
}
