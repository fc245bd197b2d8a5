/*
 * Turns navigation requests into changes of one page stack. Each request joins a queue that a
 * single coroutine works off in order, so a request made while the session token is being read
 * waits its turn. A pop is applied directly; the others are matched against the table, pass the
 * redirect rules hop by hop and then rebuild or extend the stack. Observers and the change signal
 * follow each applied change.
 */
#include "shell/router.h"

#include "shell/route_logger.h"
#include "shell/route_redaction.h"

#include <QPointer>

namespace {

const QString rootPath = QStringLiteral("/");
const QString welcomeLocation = QStringLiteral("/welcome");
const QString signedInHomeLocation = QStringLiteral("/home-user");

bool isResetPath(const QString &path)
{
    return path.startsWith(QStringLiteral("/auth/recover-password-token"));
}

bool isGuestPath(const QString &path)
{
    // Compared whole, so "/login/x" is not a guest path. The reset path is tested by its
    // beginning, so whatever follows it still counts.
    static const QStringList guestPaths{QStringLiteral("/welcome"), QStringLiteral("/login"),
                                        QStringLiteral("/register"), QStringLiteral("/recover-password")};
    return guestPaths.contains(path) || isResetPath(path);
}

// An empty token opens no session, so it counts as signed out like a failed read.
QCoro::Task<bool> isSignedIn(Router::TokenReader reader)
{
    if (!reader)
        co_return false;
    try {
        // The reader was taken by value and so lives in this coroutine's frame: it outlasts a
        // router that is destroyed during the wait.
        const std::optional<QString> token = co_await reader();
        co_return token && !token->isEmpty();
    } catch (...) {
        co_return false;
    }
}

} // namespace

Router::Router(TokenReader tokenReader, Logger &logger, RouteTable table, QObject *parent)
    : QObject(parent)
    , m_tokenReader(std::move(tokenReader))
    , m_logger(logger)
    , m_table(std::move(table))
{
    addObserver(std::make_shared<RouteLogger>(m_logger));
}

void Router::start(const QString &initialLocation)
{
    go(initialLocation);
}

void Router::addObserver(std::shared_ptr<RouteObserver> observer)
{
    // Null is dropped here because publish calls each observer without a check.
    if (observer)
        m_observers.append(std::move(observer));
}

void Router::go(const QString &location, const QVariant &extra)
{
    enqueue({RouteChange::Kind::go, location, extra});
}

void Router::push(const QString &location, const QVariant &extra)
{
    enqueue({RouteChange::Kind::push, location, extra});
}

void Router::replace(const QString &location, const QVariant &extra)
{
    enqueue({RouteChange::Kind::replace, location, extra});
}

void Router::pop()
{
    enqueue({RouteChange::Kind::pop, {}, {}});
}

void Router::goNamed(const QString &name, const QVariantMap &pathParameters,
                     const QVariantMap &queryParameters, const QVariant &extra)
{
    const QString target = locationOf(name, pathParameters, queryParameters);
    // An empty target means locationOf has already logged the failure; the stack then stays as it
    // is.
    if (!target.isEmpty())
        go(target, extra);
}

void Router::pushNamed(const QString &name, const QVariantMap &pathParameters,
                       const QVariantMap &queryParameters, const QVariant &extra)
{
    const QString target = locationOf(name, pathParameters, queryParameters);
    if (!target.isEmpty())
        push(target, extra);
}

QString Router::locationOf(const QString &name, const QVariantMap &pathParameters,
                           const QVariantMap &queryParameters) const
{
    if (std::optional<QString> target = m_table.locationOf(name, pathParameters, queryParameters))
        return *target;
    m_logger.warning(QStringLiteral("No location for the route named \"%1\"").arg(name));
    return {};
}

void Router::enqueue(Navigation navigation)
{
    m_queue.append(std::move(navigation));
    // A running coroutine picks up the new entry by itself. A second one would let two navigations
    // wait at once and land out of order.
    if (!m_running)
        QCoro::connect(runQueue(), this, [] {});
}

QCoro::Task<> Router::runQueue()
{
    QPointer<Router> self(this);
    m_running = true;
    while (!m_queue.isEmpty()) {
        const Navigation navigation = m_queue.takeFirst();
        if (navigation.kind == RouteChange::Kind::pop) {
            // Decided only when its turn comes: a push followed at once by a pop removes the page
            // just pushed, even though the push had to wait for the token.
            applyPop();
            continue;
        }
        std::optional<RouteMatch> match = co_await redirected(navigation);
        // The router may have been destroyed during the wait, so self is tested before any member
        // is touched, m_running included.
        if (!self || !match)
            co_return;
        apply(navigation, std::move(*match));
    }
    m_running = false;
}

QCoro::Task<std::optional<RouteMatch>> Router::redirected(Navigation navigation)
{
    QPointer<Router> self(this);
    RouteMatch match = m_table.match(navigation.location);
    for (int redirects = 0;; ++redirects) {
        m_logger.info(QStringLiteral("Redirecting to ") + RouteRedaction::path(match.path));
        // Read anew for each hop, so a session that ends between hops counts from the next one on.
        const bool signedIn = co_await isSignedIn(m_tokenReader);
        if (!self)
            co_return std::nullopt;
        const std::optional<QString> target = redirectFor(match, navigation.extra, signedIn);
        if (!target)
            co_return match;
        if (signedIn && isResetPath(match.path))
            emit resetLinkWhileSignedIn();
        // Five targets are followed; a sixth ends the walk without a route, which notFound
        // reports. The entry keeps the location reached last, while the log names the one first
        // asked for.
        if (redirects == redirectLimit) {
            m_logger.warning(QStringLiteral("Too many redirects from ") +
                             RouteRedaction::location(navigation.location));
            co_return RouteMatch{nullptr, match.location, match.path, {}, match.queryParameters};
        }
        match = m_table.match(*target);
    }
}

std::optional<QString> Router::redirectFor(const RouteMatch &match, const QVariant &extra,
                                           bool signedIn) const
{
    const bool root = match.path == rootPath;
    const bool guest = isGuestPath(match.path);
    // The session decides before the route's own rule. Signed out, "/home-user" leads to
    // "/welcome", a guest path, so the next round stops there; signed in, "/login" leads to
    // "/home-user". A signed-in user stays on an unmatched location.
    if (!signedIn && (root || !guest))
        return welcomeLocation;
    if (signedIn && (root || guest))
        return signedInHomeLocation;
    if (match.route && match.route->redirect)
        return match.route->redirect(match, extra);
    return std::nullopt;
}

void Router::apply(const Navigation &navigation, RouteMatch match)
{
    // Taken before the stack changes, because entry points into m_entries. It stays empty for the
    // first navigation.
    std::optional<RouteSnapshot> previous;
    if (const RouteEntry *entry = top())
        previous = RouteRedaction::snapshot(entry->match);
    if (navigation.kind == RouteChange::Kind::go) {
        m_entries = chainOf(match, navigation.extra);
    } else {
        if (navigation.kind == RouteChange::Kind::replace && !m_entries.isEmpty())
            m_entries.removeLast();
        m_entries.append(newEntry(std::move(match), navigation.extra));
    }
    publish(navigation.kind, previous);
}

void Router::applyPop()
{
    // The bottom entry is never popped, which keeps last() in publish valid.
    if (!canPop())
        return;
    const RouteSnapshot previous = RouteRedaction::snapshot(m_entries.last().match);
    m_entries.removeLast();
    publish(RouteChange::Kind::pop, previous);
}

RouteEntry Router::newEntry(RouteMatch match, QVariant extra)
{
    // Ids count up and are not reused after a pop, so one location opened twice gets two pages.
    // They start at 1, leaving 0 for the empty stack.
    return RouteEntry{m_nextEntryId++, std::move(match), std::move(extra)};
}

// A child route sits on its parents: going to "/settings/edit-profile" leaves
// "/settings" beneath it. Parents take the child's path parameters, but not
// its query or its extra.
QList<RouteEntry> Router::chainOf(const RouteMatch &match, const QVariant &extra)
{
    QList<RouteMatch> parents;
    const RouteDefinition *route = match.route;
    // Walks from the child upwards and prepends, so the outermost parent ends up at the bottom. An
    // unknown parent or a missing parameter ends the walk but keeps the nearer parents already
    // found. The parents' own redirects do not run.
    while (route && !route->parent.isEmpty()) {
        route = m_table.byPattern(route->parent);
        const std::optional<QString> parentLocation =
            route ? RouteTable::fill(*route, match.pathParameters) : std::nullopt;
        if (!parentLocation)
            break;
        parents.prepend(m_table.match(*parentLocation));
    }
    QList<RouteEntry> chain;
    for (RouteMatch &parent : parents)
        chain.append(newEntry(std::move(parent), {}));
    chain.append(newEntry(match, extra));
    return chain;
}

void Router::publish(RouteChange::Kind kind, const std::optional<RouteSnapshot> &previous)
{
    // Needs at least one entry, which apply and applyPop both leave. They have already changed the
    // stack, so an observer that asks the router sees the new page.
    const RouteChange change{kind, previous, RouteRedaction::snapshot(m_entries.last().match)};
    for (const std::shared_ptr<RouteObserver> &observer : std::as_const(m_observers)) {
        try {
            observer->didChange(change);
        } catch (...) {
            m_logger.handle(std::current_exception(), QStringLiteral("A route observer failed"));
        }
    }
    emit locationChanged();
}

const RouteEntry *Router::top() const
{
    return m_entries.isEmpty() ? nullptr : &m_entries.last();
}

const RouteDefinition *Router::topRoute() const
{
    const RouteEntry *entry = top();
    return entry ? entry->match.route : nullptr;
}

QString Router::location() const
{
    return top() ? top()->match.location : QString();
}
QString Router::path() const
{
    return top() ? top()->match.path : QString();
}
QString Router::routePattern() const
{
    return topRoute() ? topRoute()->pattern : QString();
}
QString Router::routeName() const
{
    return topRoute() ? topRoute()->name : QString();
}
QString Router::pageKey() const
{
    return topRoute() ? topRoute()->pageKey : QString();
}
QString Router::pageUrl() const
{
    return topRoute() ? topRoute()->pageUrl().toString() : QString();
}
QVariantMap Router::pathParameters() const
{
    return top() ? top()->match.pathParameters : QVariantMap();
}
QVariantMap Router::queryParameters() const
{
    return top() ? top()->match.queryParameters : QVariantMap();
}
QVariant Router::extra() const
{
    return top() ? top()->extra : QVariant();
}
bool Router::canPop() const
{
    return m_entries.size() > 1;
}
bool Router::inShell() const
{
    return topRoute() && topRoute()->inShell;
}
bool Router::backBar() const
{
    return topRoute() && topRoute()->backBar;
}
bool Router::scrolls() const
{
    return topRoute() && topRoute()->scrolls;
}
bool Router::notFound() const
{
    return top() && !top()->match.matched();
}
quint64 Router::entryId() const
{
    return top() ? top()->id : 0;
}
QVariantList Router::livePageIds() const
{
    QVariantList ids;
    // With ten entries the loop starts at index 2 and gives the upper eight; with three, qMax
    // lifts -5 to 0.
    for (qsizetype at = qMax<qsizetype>(0, m_entries.size() - livePageLimit); at < m_entries.size(); ++at)
        ids.append(static_cast<double>(m_entries.at(at).id));
    return ids;
}
