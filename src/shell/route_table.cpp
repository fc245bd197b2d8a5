/*
 * Holds the client's routes and translates between locations and routes in both directions.
 * Matching cuts a location into path and query, splits the path at its slashes and takes the first
 * route whose segments all fit. Building goes the other way, from a route's name through its
 * pattern to an encoded location. Splitting comes before decoding and encoding before joining, so
 * an escaped separator inside a value stays part of that value. Redirects are stored with the
 * routes as functions and are not run by the matching here.
 */
#include "shell/route_table.h"

#include "models/platform_catalogue.h"

#include <QUrl>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A pattern segment that starts with this is variable, and the rest of it is the parameter's name:
// ":id" fills "id".
const QString parameterMark = QStringLiteral(":");

// Accepts an optional sign and ASCII digits: "12", "-3" and "+5" pass, while an empty text, a lone
// "-" and " 5" do not. The digit check is needed because toLongLong alone would ignore surrounding
// blanks.
bool isDecimalInteger(const QString &text)
{
    const QStringView digits = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))
                                   ? QStringView(text).mid(1)
                                   : QStringView(text);
    if (digits.isEmpty())
        return false;
    for (const QChar character : digits) {
        if (character < QLatin1Char('0') || character > QLatin1Char('9'))
            return false;
    }
    // Digits alone may still be too large: "99999999999999999999" is refused here because it
    // exceeds 64 bits.
    bool fits = false;
    text.toLongLong(&fits, 10);
    return fits;
}

// QML hands whole numbers over as integers or as doubles, so a double without
// a fraction counts as an integer too.
bool isIntegerValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    case QMetaType::Double: {
        const double number = value.toDouble();
        // Infinity equals its own truncation, so it has to be ruled out first; 3.0 passes and 3.5
        // does not.
        return std::isfinite(number) && std::trunc(number) == number;
    }
    default:
        return false;
    }
}

// The game page needs a platform of the catalogue: a malformed number and an
// integer outside the catalogue both lead home.
std::optional<QString> gameRedirect(const RouteMatch &match, const QVariant &)
{
    const QString platform = match.pathParameters.value(QStringLiteral("platform")).toString();
    // The text is checked before it is converted, since toLongLong returns 0 for text it cannot
    // read and that 0 would be looked up as an id.
    if (isDecimalInteger(platform) && PlatformCatalogue::fromRawgId(platform.toLongLong()))
        return std::nullopt;
    return QStringLiteral("/home-user");
}

std::optional<QString> searchGameRedirect(const RouteMatch &, const QVariant &extra)
{
    // The type decides, not the content: the number 12 opens the page, while the text "12" or a
    // missing value leads to "/new".
    if (isIntegerValue(extra))
        return std::nullopt;
    return QStringLiteral("/new");
}

// A page of a route: its key, the QML module that holds it and its file
// there, which is named after the key unless given.
struct Page {
    Page(QString module, QString key, QString file = {})
        : module(std::move(module))
        , key(std::move(key))
        , file(std::move(file))
    {
    }

    QString module;
    QString key;
    QString file;
};

const QString accountModule = u"Quorvane.Account"_s;
const QString chatModule = u"Quorvane.Chat"_s;
const QString connectionsModule = u"Quorvane.Connections"_s;
const QString matchesModule = u"Quorvane.Matches"_s;
const QString notificationsModule = u"Quorvane.Notifications"_s;
const QString callModule = u"Quorvane.Call"_s;
const QString settingsModule = u"Quorvane.Settings"_s;
const QString shellModule = u"Quorvane.Shell"_s;

void showPage(RouteDefinition &route, Page page)
{
    // The file name is built before the key is moved away on the next line; the other order could
    // build it from an emptied key.
    route.pageFile = page.file.isEmpty() ? page.key + u".qml"_s : std::move(page.file);
    route.pageKey = std::move(page.key);
    route.pageModule = std::move(page.module);
}

RouteDefinition guestRoute(QString pattern, QString name, Page page, bool backBar, bool scrolls)
{
    RouteDefinition route;
    route.pattern = std::move(pattern);
    route.name = std::move(name);
    showPage(route, std::move(page));
    route.backBar = backBar;
    route.scrolls = scrolls;
    return route;
}

// The parent is given as the pattern of another route, not as its name. Without a redirect the
// stored function stays empty, so it must be tested before it is called.
RouteDefinition shellRoute(QString pattern, QString name, Page page, QString parent = {},
                           RouteDefinition::Redirect redirect = {})
{
    RouteDefinition route;
    route.pattern = std::move(pattern);
    route.name = std::move(name);
    showPage(route, std::move(page));
    route.inShell = true;
    route.parent = std::move(parent);
    route.redirect = std::move(redirect);
    return route;
}

QList<RouteDefinition> applicationRoutes()
{
    // The order counts, because matching stops at the first fit: a fixed path that a variable
    // pattern also fits must stand before that pattern. Routes with an empty name cannot be found
    // by name, only by pattern or location.
    QList<RouteDefinition> routes{
        guestRoute(u"/"_s, {}, {accountModule, u"HomePage"_s}, false, true),
        guestRoute(u"/welcome"_s, u"welcome"_s, {accountModule, u"HomePage"_s}, false, true),
        guestRoute(u"/login"_s, u"login"_s, {accountModule, u"LoginPage"_s}, true, true),
        guestRoute(u"/register"_s, u"register"_s, {accountModule, u"RegisterPage"_s}, true, false),
        guestRoute(u"/recover-password"_s, u"recover-password"_s, {accountModule, u"ForgotPasswordPage"_s},
                   true, true),
        guestRoute(u"/auth/recover-password-token/:token"_s, {},
                   {accountModule, u"RecoverPasswordTokenPage"_s}, true, true),
        shellRoute(u"/home-user"_s, u"home-user"_s, {matchesModule, u"HomeUserPage"_s}),
        shellRoute(u"/chat"_s, u"chat"_s, {chatModule, u"ChatsPage"_s}),
        shellRoute(u"/user-chat"_s, u"user-chat"_s, {chatModule, u"UserChatPage"_s}),
        shellRoute(u"/search"_s, u"search"_s, {connectionsModule, u"SearchPage"_s}),
        shellRoute(u"/friendships"_s, u"friendships"_s, {connectionsModule, u"PageUserFriendships"_s}),
        shellRoute(u"/platforms"_s, u"platforms"_s, {matchesModule, u"PlatformsPage"_s}),
        shellRoute(u"/platforms/:id"_s, u"Get platform games"_s, {matchesModule, u"PlatformGames"_s},
                   u"/platforms"_s),
        shellRoute(u"/notifications"_s, u"notifications"_s, {notificationsModule, u"NotificationsPage"_s}),
        shellRoute(u"/matches"_s, u"matches"_s, {matchesModule, u"MatchesPage"_s}),
        shellRoute(u"/user/:id"_s, {}, {connectionsModule, u"UserProfilePage"_s}),
        shellRoute(u"/room"_s, u"room"_s, {callModule, u"LiveRoomPage"_s}),
        shellRoute(u"/settings"_s, u"settings"_s, {settingsModule, u"SettingsPage"_s}),
        shellRoute(u"/settings/edit-profile"_s, u"edit-profile"_s, {settingsModule, u"UserEditPage"_s},
                   u"/settings"_s),
        shellRoute(u"/settings/platforms"_s, u"user-platforms"_s, {settingsModule, u"UserPlatformsPage"_s},
                   u"/settings"_s),
        shellRoute(u"/settings/reports"_s, u"reports"_s, {settingsModule, u"PageReports"_s}, u"/settings"_s),
        shellRoute(u"/settings/media"_s, u"media-settings"_s, {settingsModule, u"MediaSettingsPage"_s},
                   u"/settings"_s),
        shellRoute(u"/new"_s, u"new"_s, {matchesModule, u"CreateMatchPage"_s}),
        shellRoute(u"/new/match"_s, {}, {matchesModule, u"MatchFormPage"_s}, u"/new"_s),
        shellRoute(u"/match/:id"_s, {}, {matchesModule, u"MatchPage"_s}),
        shellRoute(u"/platform/:platform/:game"_s, u"game"_s, {matchesModule, u"GamePage"_s}, {},
                   gameRedirect),
        shellRoute(u"/search-game"_s, u"search game"_s, {matchesModule, u"SearchGamePage"_s}, {},
                   searchGameRedirect),
    };
#ifndef NDEBUG
    // Present only in builds without NDEBUG. The file is given because it is not the key with
    // ".qml" added.
    routes.append(shellRoute(u"/dev"_s, {}, {shellModule, u"PageDatabase"_s, u"DatabasePage.qml"_s}));
#endif
    return routes;
}

QStringList pathSegments(const QString &path)
{
    // Splitting the root would give one empty segment, so it is answered with an empty list. A
    // trailing slash does count: "/chat/" gives "chat" and an empty segment, and so does not match
    // "/chat".
    if (path == QLatin1String("/"))
        return {};
    return path.mid(1).split(QLatin1Char('/'));
}

QString decoded(QString text, bool plusIsBlank)
{
    // Blanks are restored before the percent codes are decoded, so an escaped plus survives:
    // "a%2Bb+c" becomes "a+b c". Path segments skip this step and keep their plus signs.
    if (plusIsBlank)
        text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QString encoded(const QString &text)
{
    // Slashes, "&", "=" and "?" are escaped too, so a value cannot split a segment or a query
    // item.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QVariantMap queryParametersOf(const QString &location)
{
    // Without a "#" indexOf gives -1, and left(-1) returns the whole text. Cutting the fragment
    // first keeps a "?" inside it from being read as the start of a query.
    const QString withoutFragment = location.left(location.indexOf(QLatin1Char('#')));
    const qsizetype queryStart = withoutFragment.indexOf(QLatin1Char('?'));
    if (queryStart < 0)
        return {};
    const QString query = withoutFragment.mid(queryStart + 1);
    QVariantMap parameters;
    // Empty items are skipped, as in "a=1&&b=2". When a key is repeated the last value stays, so
    // "a=1&a=2" gives "2".
    for (const QString &item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first "=" separates key and value: "q=a=b" gives "a=b" for "q". An item without
        // "=" is kept with a null text.
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString key = decoded(equals < 0 ? item : item.left(equals), true);
        if (!key.isEmpty())
            parameters.insert(key, equals < 0 ? QString() : decoded(item.mid(equals + 1), true));
    }
    return parameters;
}

// Compares segment by segment and collects the variable ones; one mismatch refuses the whole
// route. The segments arrive still encoded, so "/user/a%2Fb" has two of them and gives the id
// "a/b".
std::optional<QVariantMap> pathParametersOf(const RouteDefinition &route, const QStringList &segments)
{
    const QStringList pattern = route.segments();
    if (pattern.size() != segments.size())
        return std::nullopt;
    QVariantMap parameters;
    for (qsizetype index = 0; index < pattern.size(); ++index) {
        const QString value = decoded(segments.at(index), false);
        if (pattern.at(index).startsWith(parameterMark)) {
            // A variable segment must hold something, so "/user/" does not open a profile.
            if (value.isEmpty())
                return std::nullopt;
            parameters.insert(pattern.at(index).mid(1), value);
        } else if (pattern.at(index) != value) {
            return std::nullopt;
        }
    }
    return parameters;
}

void appendQueryItem(QStringList &items, const QString &key, const QVariant &value)
{
    items << encoded(key) + QLatin1Char('=') + encoded(value.toString());
}

} // namespace

QStringList RouteDefinition::segments() const
{
    return pathSegments(pattern);
}

QUrl RouteDefinition::pageUrl() const
{
    if (pageModule.isEmpty())
        return {};
    // The module name is copied because replace changes its text in place. Its dots become
    // folders: module "A.B" with file "C.qml" ends in "A/B/C.qml".
    return QUrl(u"qrc:/qt/qml/"_s + QString(pageModule).replace(QLatin1Char('.'), QLatin1Char('/')) +
                QLatin1Char('/') + pageFile);
}

RouteTable::RouteTable(QList<RouteDefinition> routes)
    : m_routes(std::move(routes))
{
}

const RouteTable &RouteTable::application()
{
    // Built on the first call and kept until the program ends, so route pointers taken from this
    // table stay valid. Those from another table are valid only as long as that table.
    static const RouteTable table(applicationRoutes());
    return table;
}

const RouteDefinition *RouteTable::byPattern(const QString &pattern) const
{
    for (const RouteDefinition &route : m_routes) {
        if (route.pattern == pattern)
            return &route;
    }
    return nullptr;
}

const RouteDefinition *RouteTable::byName(const QString &name) const
{
    // Several routes have no name; without this check an empty name would find the first of them.
    if (name.isEmpty())
        return nullptr;
    for (const RouteDefinition &route : m_routes) {
        if (route.name == name)
            return &route;
    }
    return nullptr;
}

RouteMatch RouteTable::match(const QString &location) const
{
    RouteMatch match;
    match.location = location;
    match.path = pathOf(location);
    // Path and query are filled in before any route is tried, so a location that fits no route
    // still carries them.
    match.queryParameters = queryParametersOf(location);
    if (!match.path.startsWith(QLatin1Char('/')))
        return match;
    const QStringList segments = pathSegments(match.path);
    for (const RouteDefinition &route : m_routes) {
        if (std::optional<QVariantMap> parameters = pathParametersOf(route, segments)) {
            // Points into the table's own list, so the match must not outlive the table.
            match.route = &route;
            match.pathParameters = std::move(*parameters);
            break;
        }
    }
    return match;
}

// Gives no location for an unknown name or when a path parameter is missing or empty. Without
// query parameters the filled path is returned with no "?".
std::optional<QString> RouteTable::locationOf(const QString &name, const QVariantMap &pathParameters,
                                              const QVariantMap &queryParameters) const
{
    const RouteDefinition *route = byName(name);
    if (!route)
        return std::nullopt;
    std::optional<QString> location = fill(*route, pathParameters);
    if (!location || queryParameters.isEmpty())
        return location;
    QStringList items;
    for (auto item = queryParameters.cbegin(); item != queryParameters.cend(); ++item) {
        // A list becomes one item per element under the same key: "id" with 1 and 2 gives
        // "id=1&id=2".
        if (item.value().typeId() == QMetaType::QVariantList ||
            item.value().typeId() == QMetaType::QStringList) {
            for (const QVariant &value : item.value().toList())
                appendQueryItem(items, item.key(), value);
        } else {
            appendQueryItem(items, item.key(), item.value());
        }
    }
    return *location + QLatin1Char('?') + items.join(QLatin1Char('&'));
}

// The reverse of the path matching: "/platform/:platform/:game" with 4 and 10 gives
// "/platform/4/10". The root has no segments and comes out as "/".
std::optional<QString> RouteTable::fill(const RouteDefinition &route, const QVariantMap &pathParameters)
{
    QStringList segments;
    for (const QString &segment : route.segments()) {
        if (!segment.startsWith(parameterMark)) {
            segments << segment;
            continue;
        }
        const QString value = pathParameters.value(segment.mid(1)).toString();
        // A missing parameter reads as an empty text. Both are refused, because the matching would
        // not accept an empty segment either.
        if (value.isEmpty())
            return std::nullopt;
        segments << encoded(value);
    }
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

QString RouteTable::pathOf(const QString &location)
{
    // Stops at whichever mark comes first, so "/chat#a?b" gives "/chat". The result is always a
    // leading part of the location, which lets callers take the rest by its length.
    for (qsizetype index = 0; index < location.size(); ++index) {
        if (location.at(index) == QLatin1Char('?') || location.at(index) == QLatin1Char('#'))
            return location.left(index);
    }
    return location;
}
