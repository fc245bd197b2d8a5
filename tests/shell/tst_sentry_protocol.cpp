#include "shell/message_sanitizer.h"
#include "shell/sentry_dsn.h"
#include "shell/sentry_envelope.h"
#include "shell/sentry_event.h"
#include "shell/sentry_rate_limits.h"
#include "shell/sentry_transaction.h"

#include "core/failures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

Q_DECLARE_METATYPE(std::exception_ptr)

class TestSentryProtocol : public QObject {
    Q_OBJECT

private slots:
    void parsesAddresses_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("envelopeUrl");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("printed");

        QTest::newRow("plain") << "https://abc123@o1.ingest.example.com/42"
                               << "https://o1.ingest.example.com/api/42/envelope/"
                               << "abc123"
                               << "https://abc123@o1.ingest.example.com/42";
        QTest::newRow("port and path") << "http://key@127.0.0.1:9000/sentry/base/7"
                                       << "http://127.0.0.1:9000/sentry/base/api/7/envelope/"
                                       << "key"
                                       << "http://key@127.0.0.1:9000/sentry/base/7";
        QTest::newRow("old secret is dropped") << "https://public:secret@example.com/3"
                                               << "https://example.com/api/3/envelope/"
                                               << "public"
                                               << "https://public@example.com/3";
        QTest::newRow("spaces around") << "  https://k@example.com/5 \n"
                                       << "https://example.com/api/5/envelope/"
                                       << "k"
                                       << "https://k@example.com/5";
    }

    void parsesAddresses()
    {
        QFETCH(QString, dsn);
        const std::optional<SentryDsn> parsed = SentryDsn::parse(dsn);
        QVERIFY(parsed);
        QTEST(parsed->envelopeUrl().toString(), "envelopeUrl");
        QTEST(parsed->publicKey(), "key");
        QTEST(parsed->toString(), "printed");
        QVERIFY(!parsed->toString().contains(QLatin1String("secret")));
    }

    void refusesMalformedAddresses_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::newRow("empty") << "";
        QTest::newRow("no key") << "https://example.com/42";
        QTest::newRow("no project") << "https://key@example.com/";
        QTest::newRow("no path") << "https://key@example.com";
        QTest::newRow("project not a number") << "https://key@example.com/project";
        QTest::newRow("other scheme") << "ftp://key@example.com/42";
        QTest::newRow("no host") << "https://key@/42";
        QTest::newRow("query") << "https://key@example.com/42?x=1";
        QTest::newRow("not an address") << "not a dsn";
    }

    void refusesMalformedAddresses()
    {
        QFETCH(QString, dsn);
        QVERIFY(!SentryDsn::parse(dsn));
    }

    void envelopeLinesParse()
    {
        SentryEvent event;
        event.level = QStringLiteral("fatal");
        event.logger = QStringLiteral("talker");
        event.release = QStringLiteral("quorvane@1.2.3");
        // Multi-byte text makes the byte length differ from the character count.
        event.setException(std::make_exception_ptr(StateError(QStringLiteral("Fehler ünd Ärger €"))));
        event.breadcrumbs.append({QDateTime::currentDateTime(),
                                  QStringLiteral("navigation"),
                                  QStringLiteral("to /home"),
                                  QStringLiteral("info"),
                                  {{QStringLiteral("from"), QStringLiteral("/")}}});
        event.tags.insert(QStringLiteral("talker"), QStringLiteral("true"));
        const QDateTime sentAt =
            QDateTime::fromString(QStringLiteral("2026-03-04T05:06:07.089Z"), Qt::ISODateWithMs);
        const QByteArray envelope = SentryEnvelope::forEvent(
            event.toJson(), *SentryDsn::parse(QStringLiteral("https://k@example.com/9")), sentAt);

        QVERIFY(envelope.endsWith('\n'));
        const QList<QByteArray> lines = envelope.chopped(1).split('\n');
        QCOMPARE(lines.size(), 3);
        const QJsonObject header = QJsonDocument::fromJson(lines.at(0)).object();
        QCOMPARE(header.value(QStringLiteral("event_id")).toString(), event.eventId);
        QCOMPARE(header.value(QStringLiteral("sent_at")).toString(),
                 QStringLiteral("2026-03-04T05:06:07.089Z"));
        QCOMPARE(header.value(QStringLiteral("dsn")).toString(), QStringLiteral("https://k@example.com/9"));
        const QJsonObject item = QJsonDocument::fromJson(lines.at(1)).object();
        QCOMPARE(item.value(QStringLiteral("type")).toString(), QStringLiteral("event"));
        QCOMPARE(item.value(QStringLiteral("length")).toInteger(), lines.at(2).size());

        QJsonParseError error{};
        const QJsonObject payload = QJsonDocument::fromJson(lines.at(2), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                    .match(payload.value(QStringLiteral("event_id")).toString())
                    .hasMatch());
        QVERIFY(
            QDateTime::fromString(payload.value(QStringLiteral("timestamp")).toString(), Qt::ISODateWithMs)
                .isValid());
        QCOMPARE(payload.value(QStringLiteral("platform")).toString(), QStringLiteral("native"));
        QCOMPARE(payload.value(QStringLiteral("level")).toString(), QStringLiteral("fatal"));
        QCOMPARE(payload.value(QStringLiteral("logger")).toString(), QStringLiteral("talker"));
        QCOMPARE(payload.value(QStringLiteral("release")).toString(), QStringLiteral("quorvane@1.2.3"));
        const QJsonObject exception = payload.value(QStringLiteral("exception"))
                                          .toObject()
                                          .value(QStringLiteral("values"))
                                          .toArray()
                                          .at(0)
                                          .toObject();
        QCOMPARE(exception.value(QStringLiteral("type")).toString(), QStringLiteral("StateError"));
        QCOMPARE(exception.value(QStringLiteral("value")).toString(),
                 QStringLiteral("Bad state: Fehler ünd Ärger €"));
        const QJsonObject crumb = payload.value(QStringLiteral("breadcrumbs"))
                                      .toObject()
                                      .value(QStringLiteral("values"))
                                      .toArray()
                                      .at(0)
                                      .toObject();
        QCOMPARE(crumb.value(QStringLiteral("type")).toString(), QStringLiteral("navigation"));
        QCOMPARE(crumb.value(QStringLiteral("message")).toString(), QStringLiteral("to /home"));
        QCOMPARE(crumb.value(QStringLiteral("data")).toObject().value(QStringLiteral("from")).toString(),
                 QStringLiteral("/"));
        QVERIFY(crumb.value(QStringLiteral("timestamp")).toString().endsWith(QLatin1Char('Z')));
        QCOMPARE(payload.value(QStringLiteral("tags")).toObject().value(QStringLiteral("talker")).toString(),
                 QStringLiteral("true"));
    }

    void namesTheTypeOfEveryHeldError_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::newRow("own failure") << std::make_exception_ptr(TypeError(QStringLiteral("bad key")))
                                     << "TypeError"
                                     << "TypeError: bad key";
        QTest::newRow("standard") << std::make_exception_ptr(std::runtime_error("went wrong"))
                                  << "std::runtime_error"
                                  << "went wrong";
        QTest::newRow("not an exception") << std::make_exception_ptr(42) << "int"
                                          << "unknown error";
    }

    void namesTheTypeOfEveryHeldError()
    {
        QFETCH(std::exception_ptr, error);
        SentryEvent event;
        event.setException(error);
        QTEST(event.exceptionType, "type");
        QTEST(event.exceptionValue, "value");
    }

    void removesBearerTokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sanitised");
        QTest::newRow("all token characters") << "GET /users Authorization: Bearer aZ09-._~+/xyz done"
                                              << "GET /users Authorization: Bearer [REDACTED] done";
        QTest::newRow("padding") << "Bearer dG9rZW4=== next"
                                 << "Bearer [REDACTED] next";
        QTest::newRow("lower case") << "bearer abc.def"
                                    << "Bearer [REDACTED]";
        QTest::newRow("upper case") << "BEARER abc.def"
                                    << "Bearer [REDACTED]";
        QTest::newRow("two tokens") << "Bearer one, then Bearer\ttwo"
                                    << "Bearer [REDACTED], then Bearer [REDACTED]";
        QTest::newRow("already clean") << "Bearer [REDACTED]"
                                       << "Bearer [REDACTED]";
        // The pattern cannot tell a token from a word; it errs on the safe side.
        QTest::newRow("ordinary word") << "a bearer of news"
                                       << "a Bearer [REDACTED] news";
        QTest::newRow("word alone") << "Bearer"
                                    << "Bearer";
    }

    void removesBearerTokens()
    {
        QFETCH(QString, text);
        QTEST(MessageSanitizer::sanitize(text), "sanitised");
    }

    void removesBearerTokensAtAnyDepth()
    {
        const QJsonObject value{
            {QStringLiteral("list"), QJsonArray{QStringLiteral("Bearer abc"), 3}},
            {QStringLiteral("inner"), QJsonObject{{QStringLiteral("t"), QStringLiteral("x bearer q=")}}}};
        const QJsonObject sanitised = MessageSanitizer::sanitize(QJsonValue(value)).toObject();
        QCOMPARE(sanitised.value(QStringLiteral("list")).toArray().at(0).toString(),
                 QStringLiteral("Bearer [REDACTED]"));
        QCOMPARE(sanitised.value(QStringLiteral("list")).toArray().at(1).toInt(), 3);
        QCOMPARE(sanitised.value(QStringLiteral("inner")).toObject().value(QStringLiteral("t")).toString(),
                 QStringLiteral("x Bearer [REDACTED]"));
    }

    void followsRateLimits_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<QByteArray>("rateLimits");
        // Seconds from now until sending is allowed again; -1 for no wait.
        QTest::addColumn<int>("wait");

        QTest::newRow("429 with seconds") << 429 << QByteArray("120") << QByteArray() << 120;
        QTest::newRow("429 with a date")
            << 429 << QByteArray("Wed, 04 Mar 2026 05:16:07 GMT") << QByteArray() << 600;
        QTest::newRow("429 without header") << 429 << QByteArray() << QByteArray() << 60;
        QTest::newRow("429 with junk") << 429 << QByteArray("soon") << QByteArray() << 60;
        QTest::newRow("200 with Retry-After only") << 200 << QByteArray("120") << QByteArray() << -1;
        QTest::newRow("quota for errors") << 200 << QByteArray() << QByteArray("30:error:organization") << 30;
        QTest::newRow("quota for every category")
            << 200 << QByteArray() << QByteArray("45::organization:quota") << 45;
        QTest::newRow("quota list, longest wins")
            << 429 << QByteArray("5") << QByteArray("10:error;default:key, 90:error:project") << 90;
        QTest::newRow("quota for others only")
            << 429 << QByteArray("5") << QByteArray("60:transaction;session:key") << -1;
        QTest::newRow("negative quota ignored") << 200 << QByteArray() << QByteArray("-5:error:key") << -1;
        QTest::newRow("huge wait is bounded") << 429 << QByteArray("1e30") << QByteArray() << 7 * 24 * 3600;
    }

    void followsRateLimits()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, retryAfter);
        QFETCH(QByteArray, rateLimits);
        QFETCH(int, wait);
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-04T05:06:07Z"), Qt::ISODate);
        SentryRateLimits limits;
        limits.update(status, retryAfter, rateLimits, now);
        if (wait < 0) {
            QVERIFY(!limits.isLimited(now));
            return;
        }
        QVERIFY(limits.isLimited(now));
        QVERIFY(limits.isLimited(now.addSecs(wait - 1)));
        QVERIFY(!limits.isLimited(now.addSecs(wait)));
    }

    // Timings have their own quota: a limit on errors alone lets them through
    // and one on transactions alone holds only them.
    void categoriesWaitApart_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("rateLimits");
        QTest::addColumn<bool>("errors");
        QTest::addColumn<bool>("transactions");
        QTest::newRow("errors only") << 200 << QByteArray("60:error:key") << true << false;
        QTest::newRow("transactions only") << 200 << QByteArray("60:transaction:key") << false << true;
        QTest::newRow("both listed") << 200 << QByteArray("60:error;transaction:key") << true << true;
        QTest::newRow("every category") << 200 << QByteArray("60::organization") << true << true;
        QTest::newRow("429 holds both") << 429 << QByteArray() << true << true;
        QTest::newRow("sessions only") << 200 << QByteArray("60:session:key") << false << false;
    }

    void categoriesWaitApart()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, rateLimits);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        SentryRateLimits limits;
        limits.update(status, {}, rateLimits, now);
        QTEST(limits.isLimited(now, SentryRateLimits::Category::error), "errors");
        QTEST(limits.isLimited(now, SentryRateLimits::Category::transaction), "transactions");
    }

    void transactionsTravelInTheirOwnItem()
    {
        const std::optional<SentryDsn> dsn = SentryDsn::parse(QStringLiteral("https://k@example.com/5"));
        QVERIFY(dsn);
        SentryTransaction transaction;
        transaction.op = QStringLiteral("navigation");
        transaction.name = QStringLiteral("search");
        transaction.source = QStringLiteral("route");
        transaction.start = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
        transaction.end = transaction.start.addMSecs(1500);
        const QList<QByteArray> lines =
            SentryEnvelope::forTransaction(transaction.toJson(), *dsn, QDateTime::currentDateTimeUtc())
                .split('\n');
        const QJsonObject header = QJsonDocument::fromJson(lines.value(0)).object();
        const QJsonObject item = QJsonDocument::fromJson(lines.value(1)).object();
        const QJsonObject payload = QJsonDocument::fromJson(lines.value(2)).object();
        QCOMPARE(header.value(u"event_id").toString(), transaction.eventId);
        QCOMPARE(item.value(u"type").toString(), QStringLiteral("transaction"));
        QCOMPARE(item.value(u"length").toInteger(), qint64(lines.value(2).size()));
        QCOMPARE(payload.value(u"type").toString(), QStringLiteral("transaction"));
        QCOMPARE(payload.value(u"start_timestamp").toDouble(), 1700000000.0);
        QCOMPARE(payload.value(u"timestamp").toDouble(), 1700000001.5);
        const QJsonObject trace = payload.value(u"contexts").toObject().value(u"trace").toObject();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                    .match(trace.value(u"trace_id").toString())
                    .hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$"))
                    .match(trace.value(u"span_id").toString())
                    .hasMatch());
    }

    void spanStatusOfAReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("spanStatus");
        QTest::newRow("no reply") << -1 << "unknown_error";
        QTest::newRow("200") << 200 << "ok";
        QTest::newRow("304") << 304 << "ok";
        QTest::newRow("400") << 400 << "invalid_argument";
        QTest::newRow("401") << 401 << "unauthenticated";
        QTest::newRow("404") << 404 << "not_found";
        QTest::newRow("429") << 429 << "resource_exhausted";
        QTest::newRow("503") << 503 << "internal_error";
    }

    void spanStatusOfAReply()
    {
        QFETCH(int, status);
        QTEST(SentryTransaction::statusOf(status < 0 ? std::nullopt : std::optional<int>(status)),
              "spanStatus");
    }

    void aShorterLaterWaitKeepsTheLongerOne()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        SentryRateLimits limits;
        limits.update(429, "300", {}, now);
        limits.update(429, "1", {}, now);
        QVERIFY(limits.isLimited(now.addSecs(299)));
    }
};

QTEST_GUILESS_MAIN(TestSentryProtocol)
#include "tst_sentry_protocol.moc"
