#pragma once

#include "core/logger.h"
#include "core/routing_logger.h"
#include "shell/route_observer.h"
#include "shell/route_table.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// One page on the router's stack.
struct RouteEntry {
    // New for every entry: the view keeps one page per id.
    quint64 id = 0;
    // Not matched when the location matches no route.
    RouteMatch match;
    QVariant extra;
};

// The one source of the current location. Every navigation first runs the
// redirect (session token and route rules) and is then applied in the order it
// was asked, so quick successive calls all land. The view shows the top entry;
// the pages of the entries beneath it stay alive, hidden, up to a limit, so that
// `pop` shows them as they were left.
class Router : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(QString path READ path NOTIFY locationChanged)
    Q_PROPERTY(QString routePattern READ routePattern NOTIFY locationChanged)
    Q_PROPERTY(QString routeName READ routeName NOTIFY locationChanged)
    Q_PROPERTY(QString pageKey READ pageKey NOTIFY locationChanged)
    // The address of the top page's QML file; empty when no route matched.
    Q_PROPERTY(QString pageUrl READ pageUrl NOTIFY locationChanged)
    Q_PROPERTY(QVariantMap pathParameters READ pathParameters NOTIFY locationChanged)
    Q_PROPERTY(QVariantMap queryParameters READ queryParameters NOTIFY locationChanged)
    Q_PROPERTY(QVariant extra READ extra NOTIFY locationChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY locationChanged)
    Q_PROPERTY(bool inShell READ inShell NOTIFY locationChanged)
    Q_PROPERTY(bool backBar READ backBar NOTIFY locationChanged)
    Q_PROPERTY(bool scrolls READ scrolls NOTIFY locationChanged)
    Q_PROPERTY(bool notFound READ notFound NOTIFY locationChanged)
    Q_PROPERTY(double entryId READ entryIdValue NOTIFY locationChanged)
    // The entries whose pages stay alive, bottom first, as QML numbers hold them.
    Q_PROPERTY(QVariantList livePageIds READ livePageIds NOTIFY locationChanged)

public:
    // Reads the stored session token; none means signed out. A reader that
    // throws counts as none too.
    using TokenReader = std::function<QCoro::Task<std::optional<QString>>()>;

    // Chained redirects beyond this many end on the error page.
    static constexpr int redirectLimit = 5;
    // The top entry and those just beneath keep their pages up to this many;
    // an older entry's page is built anew when a pop reaches it.
    static constexpr int livePageLimit = 8;

    // The route logger on `logger` is the first observer.
    explicit Router(TokenReader tokenReader, Logger &logger = routingLogger(),
                    RouteTable table = RouteTable::application(), QObject *parent = nullptr);

    // Navigates to the initial location ("/" unless given).
    void start(const QString &initialLocation = QStringLiteral("/"));
    void addObserver(std::shared_ptr<RouteObserver> observer);

    Q_INVOKABLE void go(const QString &location, const QVariant &extra = {});
    Q_INVOKABLE void push(const QString &location, const QVariant &extra = {});
    Q_INVOKABLE void replace(const QString &location, const QVariant &extra = {});
    Q_INVOKABLE void pop();
    Q_INVOKABLE void goNamed(const QString &name, const QVariantMap &pathParameters = {},
                             const QVariantMap &queryParameters = {}, const QVariant &extra = {});
    Q_INVOKABLE void pushNamed(const QString &name, const QVariantMap &pathParameters = {},
                               const QVariantMap &queryParameters = {}, const QVariant &extra = {});
    // The empty text for an unknown name or a missing path parameter.
    Q_INVOKABLE QString locationOf(const QString &name, const QVariantMap &pathParameters = {},
                                   const QVariantMap &queryParameters = {}) const;

    QString location() const;
    QString path() const;
    QString routePattern() const;
    QString routeName() const;
    QString pageKey() const;
    QString pageUrl() const;
    QVariantMap pathParameters() const;
    QVariantMap queryParameters() const;
    QVariant extra() const;
    bool canPop() const;
    bool inShell() const;
    bool backBar() const;
    bool scrolls() const;
    bool notFound() const;
    quint64 entryId() const;
    // The entry id as QML numbers hold it.
    double entryIdValue() const { return static_cast<double>(entryId()); }
    QVariantList livePageIds() const;

    // Bottom first; empty until the first navigation has been applied.
    const QList<RouteEntry> &entries() const { return m_entries; }
    const RouteTable &table() const { return m_table; }
    // True while navigations wait for their redirect.
    bool isNavigating() const { return m_running; }

signals:
    void locationChanged();
    // A password-reset link was opened while a session is signed in: the
    // router went to the home page instead of its form.
    void resetLinkWhileSignedIn();

private:
    struct Navigation {
        RouteChange::Kind kind = RouteChange::Kind::go;
        QString location;
        QVariant extra;
    };

    void enqueue(Navigation navigation);
    QCoro::Task<> runQueue();
    // The match the navigation ends on after every redirect; none when the
    // router went away meanwhile.
    QCoro::Task<std::optional<RouteMatch>> redirected(Navigation navigation);
    std::optional<QString> redirectFor(const RouteMatch &match, const QVariant &extra, bool signedIn) const;
    void apply(const Navigation &navigation, RouteMatch match);
    void applyPop();
    RouteEntry newEntry(RouteMatch match, QVariant extra);
    QList<RouteEntry> chainOf(const RouteMatch &match, const QVariant &extra);
    void publish(RouteChange::Kind kind, const std::optional<RouteSnapshot> &previous);
    const RouteEntry *top() const;
    const RouteDefinition *topRoute() const;

    TokenReader m_tokenReader;
    Logger &m_logger;
    RouteTable m_table;
    QList<std::shared_ptr<RouteObserver>> m_observers;
    QList<Navigation> m_queue;
    QList<RouteEntry> m_entries;
    quint64 m_nextEntryId = 1;
    bool m_running = false;
};
