/*
 * Turns the router's extra object into the checked values the match form page reads. Both
 * constructors end in a single reading pass that leaves either a failure text or a game with its
 * platform id, and an empty failure text is what marks the route as valid.
 */
#include "ui/matches/create/match_form_route.h"

#include "core/logger.h"
#include "models/rawg_game.h"
#include "shell/router.h"
#include "shell/service_locator.h"

#include <QJSValue>
#include <QJsonObject>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace {

bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    case QMetaType::Double: {
        // QML hands every number over as a double.
        const double number = value.toDouble();
        // The cast drops the fraction, so 4.0 survives the round trip and counts as an integer,
        // while 4.5 comes back as 4 and does not.
        return number == static_cast<double>(static_cast<qint64>(number));
    }
    default:
        return false;
    }
}

} // namespace

MatchFormRoute::MatchFormRoute(QObject *parent)
    : MatchFormRoute(ServiceLocator::instance().get<Router>().extra(), parent)
{
}

MatchFormRoute::MatchFormRoute(const QVariant &extra, QObject *parent)
    : QObject(parent)
{
    read(extra);
}

void MatchFormRoute::read(const QVariant &extra)
{
    const QVariant unwrapped = extra.canConvert<QJSValue>() ? extra.value<QJSValue>().toVariant() : extra;
    const QVariantMap map = unwrapped.toMap();
    const QVariant platform = map.value(u"platformId"_s);
    if (unwrapped.typeId() != QMetaType::QVariantMap || !isInteger(platform)) {
        m_failure = u"The match form needs a map with a game and an integer \"platformId\"."_s;
        return;
    }
    QVariantMap game = map.value(u"game"_s).toMap();
    // A whole double such as 3498.0 becomes a 64-bit integer before the map is turned into JSON
    // for the parser.
    if (isInteger(game.value(u"id"_s)))
        game.insert(u"id"_s, game.value(u"id"_s).toLongLong());
    try {
        // Parsing can throw and runs before both assignments, so a refused game leaves the map
        // empty and the platform id at 0.
        m_game = TinyRawgGame::fromJson(QJsonObject::fromVariantMap(game)).toJson().toVariantMap();
        m_platformId = platform.toInt();
    } catch (...) {
        m_failure = u"The match form's game is not a games-database game: "_s +
                    describeError(std::current_exception());
    }
}
