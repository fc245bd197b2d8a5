/*
 * Turns edits of a search field into calls to GamesService and publishes the replies through
 * properties. Control runs from edit() over a timer to pauseEnded() and rebuild(), which picks the
 * area and starts one of two coroutines. Each coroutine carries the build number it was started
 * with and compares it with m_build after its await, so a reply overtaken by a newer rebuild
 * changes nothing.
 */
#include "ui/matches/search/game_search.h"

#include "api/games_service.h"
#include "core/debug_output.h"
#include "core/logger.h"
#include "models/shown_text.h"
#include "ui/components/view_log.h"

#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

GameSearch::GameSearch(QObject *parent)
    : QObject(parent)
{
}

void GameSearch::setPlatformId(int platformId)
{
    if (m_platformId == platformId)
        return;
    m_platformId = platformId;
    emit platformIdChanged();
}

void GameSearch::setWritesEdits(bool writesEdits)
{
    if (m_writesEdits == writesEdits)
        return;
    m_writesEdits = writesEdits;
    emit writesEditsChanged();
}

QString GameSearch::emptyResultsKey() const
{
    // With hintLength 3, "abc" gives the hint and "abcd" the plain empty message.
    return m_text.size() <= hintLength ? u"CREATE_MATCH.SEARCH_HINT"_s : u"CREATE_MATCH.EMPTY_SEARCH"_s;
}

void GameSearch::edit(const QString &text)
{
    if (m_writesEdits)
        DebugOutput::write(uiLog(), text);
    if (text != m_text) {
        m_text = text;
        emit textChanged();
    }
    // Counted even when the text is unchanged, because the timer started below takes one off in
    // any case. Three quick edits raise it to 3; the timers then rebuild at 2, 1 and 0, and a
    // non-empty text is searched only at 0.
    ++m_pendingEdits;
    emit pendingEditsChanged();
    // Earlier timers keep running; each one only counts down and rebuilds. As a
    // child timer it ends with the search, so nothing fires after the view has gone.
    QTimer::singleShot(pauseMs, this, &GameSearch::pauseEnded);
}

void GameSearch::chooseRecommendation(int index)
{
    if (index < 0 || index >= m_recommendations.size())
        return;
    const QVariantMap game = m_recommendations.at(index).toMap();
    emit gameChosen(QVariantMap{
        {u"name"_s, game.value(u"name"_s)},
        {u"id"_s, game.value(u"gameId"_s)},
        {u"background_image"_s, game.value(u"background"_s)},
    });
}

void GameSearch::chooseResult(int index)
{
    // A new search clears m_results, so an index taken from the earlier list can already be out of
    // range.
    if (index < 0 || index >= m_results.size())
        return;
    emit gameChosen(m_results.at(index).toMap());
}

void GameSearch::retryRecommendations()
{
    // The first retry sets the outcome to Waiting, so a second call before the reply stops here.
    if (m_recommendationsOutcome != Failed || !m_text.isEmpty())
        return;
    m_recommendationsOutcome = Waiting;
    emit recommendationsChanged();
    rebuild();
}

void GameSearch::start()
{
    rebuild();
}

void GameSearch::pauseEnded()
{
    m_pendingEdits = qMax(0, m_pendingEdits - 1);
    emit pendingEditsChanged();
    rebuild();
}

void GameSearch::rebuild()
{
    // Raised before the branches, so even a rebuild that shows Nothing makes the replies still
    // under way outdated.
    const int build = ++m_build;
    if (m_text.isEmpty()) {
        setArea(Recommendations);
        QCoro::connect(loadRecommendations(build, m_platformId), this, [] {});
    } else if (m_pendingEdits == 0) {
        setArea(Results);
        m_resultsOutcome = Waiting;
        m_results.clear();
        emit resultsChanged();
        QCoro::connect(search(build, m_platformId, m_text), this, [] {});
    } else {
        setArea(Nothing);
    }
}

void GameSearch::setArea(Area area)
{
    if (m_area == area)
        return;
    m_area = area;
    emit areaChanged();
}

QCoro::Task<> GameSearch::loadRecommendations(int build, int platformId)
{
    QPointer<GameSearch> self(this);
    try {
        const QList<MinimalGame> games = co_await GamesService::getRecomendations(platformId);
        // The object can be destroyed during the await. self must be tested first, since m_build
        // is read through this.
        if (!self || build != m_build)
            co_return;
        m_recommendations.clear();
        for (const MinimalGame &game : games)
            m_recommendations << ShownText::cutFields(game.toJson().toVariantMap(), {u"name"_s});
        m_recommendationsOutcome = m_recommendations.isEmpty() ? Empty : Listed;
        emit recommendationsChanged();
    } catch (...) {
        DebugOutput::write(uiLog(),
                           u"Error loading recommendations: "_s + describeError(std::current_exception()));
        if (self && build == m_build) {
            // The list of an earlier load stays in m_recommendations; only the outcome tells that
            // this one failed.
            m_recommendationsOutcome = Failed;
            emit recommendationsChanged();
        }
    }
}

// text is taken by value so that the coroutine keeps its own copy while m_text goes on changing.
QCoro::Task<> GameSearch::search(int build, int platformId, QString text)
{
    QPointer<GameSearch> self(this);
    // Stays Failed when the request throws, so success and failure share the check and the
    // assignments at the end.
    Outcome outcome = Failed;
    QVariantList hits;
    try {
        const QList<TinyRawgGame> games =
            co_await GamesService::searchGames(QString::number(platformId), text);
        for (const TinyRawgGame &game : games)
            hits << ShownText::cutFields(game.toJson().toVariantMap(), {u"name"_s});
        outcome = hits.isEmpty() ? Empty : Listed;
    } catch (...) {
        DebugOutput::write(uiLog(), u"Error searching games: "_s + describeError(std::current_exception()));
    }
    if (!self || build != m_build)
        co_return;
    m_results = hits;
    m_resultsOutcome = outcome;
    emit resultsChanged();
}
