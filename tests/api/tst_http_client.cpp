/*
 * Sends requests through `HttpClient` and checks either the decoded reply or the `HttpFailure`
 * that is thrown. Tests of encoding and decoding mostly talk to a devserver process, whose
 * `lastRequest` shows what arrived, while limits, redirects and broken replies use small loopback
 * peers that answer as told. `send` returns a coroutine task and `await` waits for it in the test;
 * `failureOf` wraps both and turns the thrown failure into a value. The configuration is pointed
 * at the process once, so addresses built by `ApiAddress` lead there too.
 */
#include "api/api_address.h"
#include "api/http_client.h"
#include "api/http_request_logger.h"
#include "core/address_policy.h"
#include "core/configuration.h"
#include "peers/devserver_process.h"
#include "peers/flooding_http_peer.h"
#include "peers/raw_http_server.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include <malloc.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Waits for `done` without running the event loop, so that the test's thread
// takes nothing meanwhile while other threads go on.
bool holdThreadUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = 60s)
{
    const QDeadlineTimer deadline(limit);
    // Polls with a plain sleep, so signals and coroutine steps meant for this thread stay queued.
    // The condition must therefore depend on other threads alone, or it could not become true
    // here.
    while (!done() && !deadline.hasExpired())
        std::this_thread::sleep_for(5ms);
    // Asked once more after the loop, so a condition that came true during the last sleep still
    // counts.
    return done();
}

// Whether every thread Qt's network access runs on sleeps. One that has data
// to read on its socket is woken at once, so a sleeping one has chosen not to
// read.
bool networkThreadsAsleep()
{
    int asleep = 0;
    // Linux lists each thread of the process here as a directory named by its id.
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + u'/' + task + QStringLiteral("/comm"));
        QFile stat(tasks + u'/' + task + QStringLiteral("/stat"));
        // Linux keeps at most 15 characters of a thread's name, so a 14-letter prefix is compared
        // and not the full name. A thread that ended since the listing cannot be opened and is
        // skipped.
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("QNetworkAccess"))
            continue;
        // A network thread whose state cannot be read counts as awake, so the caller simply asks
        // again.
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray fields = stat.readAll();
        // The line reads like `12 (name) S 1`, and the name may itself hold spaces or brackets.
        // The state is therefore found from the last `)`, two characters further on; `S` means
        // sleeping.
        if (fields.mid(fields.lastIndexOf(')') + 2, 1) != "S")
            return false;
        ++asleep;
    }
    // Finding no network thread at all is not an answer of "asleep", or the check could pass
    // before such a thread exists.
    return asleep > 0;
}

} // namespace

// The HTTP frame against the stand-in service and bare loopback peers.
class TestHttpClient : public QObject {
    Q_OBJECT

private:
    // Serves the tests that need real routes or the record of the last request; the others bring
    // their own peer.
    DevserverProcess m_server;

    // Takes the request by value, so a test can go on using its own copy after the call.
    HttpFailure failureOf(const HttpClient &client, HttpRequest request)
    {
        try {
            await(client.send(std::move(request)));
        } catch (const HttpFailure &failure) {
            return failure;
        }
        // `qFail` marks the test as failed but does not leave it, and `QFAIL` cannot be used in a
        // function that returns a value. The made-up failure below just lets the caller carry on.
        QTest::qFail("the request did not fail", __FILE__, __LINE__);
        return HttpFailure(HttpFailure::Kind::unknown, {}, {});
    }

    // Leaves the method at its default, so tests that send a body set `POST` themselves.
    HttpRequest get(const QString &path)
    {
        HttpRequest request;
        request.url = QUrl(m_server.baseUrl() + path);
        return request;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
        // `ApiAddress` builds on this setting, so it is written after the start, with the address
        // the process really has.
        Configuration::instance().loadFromText(QStringLiteral("API_URL=") + m_server.baseUrl());
    }

    void init() { m_server.reset(); }

    void decodesJsonObjectsAndArrays()
    {
        HttpClient client;
        const HttpResponse object = await(client.send(get(QStringLiteral("/api/games?key=k"))));
        QCOMPARE(object.status, 200);
        QVERIFY(object.data.isObject());
        QVERIFY(object.data.toObject().value(QStringLiteral("results")).isArray());
    }

    void textRepliesStayText()
    {
        RawHttpServer peer;
        QVERIFY(peer.listen());
        peer.setReply(200, "text/plain", "plain words");
        HttpClient client;
        HttpRequest request;
        request.url = QUrl(peer.baseUrl() + QStringLiteral("/x"));
        const HttpResponse response = await(client.send(request));
        // `data` is a JSON value for every kind of reply, so text that is no JSON comes back as a
        // JSON string and does not fail to decode.
        QCOMPARE(response.data, QJsonValue(QStringLiteral("plain words")));
    }

    void statusOutsideSuccessIsBadResponseWithDecodedBody()
    {
        HttpClient client;
        // Sent without a token, which this route answers with 401. The client throws for that
        // status but still decodes the body, so callers can read the service's code from it.
        const HttpFailure failure = failureOf(client, get(QStringLiteral("/user/info")));
        QCOMPARE(failure.kind(), HttpFailure::Kind::badResponse);
        QCOMPARE(failure.status(), std::optional<int>(401));
        QCOMPARE(failure.body().toMap().value(QStringLiteral("message")).toString(),
                 QStringLiteral("MISSING_TOKEN"));
        QCOMPARE(failure.request().url, QUrl(m_server.baseUrl() + QStringLiteral("/user/info")));
        // The message must not carry the service's address, while `request()` still gives the full
        // URL to code that needs it.
        QVERIFY(!failure.message().contains(QStringLiteral("127.0.0.1")));
    }

    void segmentsAndQueryValuesArePercentEncoded()
    {
        // Each reserved character would change the address if it went out raw: `/` would start
        // another segment, `?` the query and `#` the fragment. So `a/b` must travel as `a%2Fb`.
        const QUrl url = ApiAddress::api(QStringLiteral("/user/search/") +
                                             ApiAddress::segment(QStringLiteral("a/b?c&d+e #")),
                                         {{QStringLiteral("q"), QStringLiteral("1+1=2&x/y?")}});
        HttpClient client;
        HttpRequest request;
        request.url = url;
        // How the call fails does not matter here; it is sent so that the service records the
        // address it received.
        failureOf(client, request);
        const QJsonObject received = m_server.lastRequest();
        QCOMPARE(received.value(QStringLiteral("path")).toString(),
                 QStringLiteral("/user/search/a%2Fb%3Fc%26d%2Be%20%23"));
        // `+` needs escaping in a query because many servers read it as a space: `1+1` goes out as
        // `1%2B1`.
        QCOMPARE(received.value(QStringLiteral("query")).toString(),
                 QStringLiteral("q=1%2B1%3D2%26x%2Fy%3F"));
    }

    void jsonBodiesGoAsJsonText()
    {
        HttpClient client;
        HttpRequest request = get(QStringLiteral("/games/get-by-ids"));
        request.method = "POST";
        request.json = QJsonObject{{QStringLiteral("ids"), QJsonArray()}};
        const HttpResponse response = await(client.send(request));
        QCOMPARE(response.data, QJsonValue(QJsonArray()));
        const QJsonObject received = m_server.lastRequest();
        // Compared as text and not as parsed JSON, which pins the compact form without spaces.
        QCOMPARE(received.value(QStringLiteral("body")).toString(), QStringLiteral("{\"ids\":[]}"));
        QCOMPARE(received.value(QStringLiteral("headers"))
                     .toObject()
                     .value(QStringLiteral("content-type"))
                     .toString(),
                 QStringLiteral("application/json"));
    }

    void refusedConnectionIsConnectionError()
    {
        // Listening on port 0 yields a free port. Closing it again leaves an address where nothing
        // listens, so the connection is refused at once and does not run into a timeout.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        HttpClient client;
        HttpRequest request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port));
        const HttpFailure failure = failureOf(client, request);
        QCOMPARE(failure.kind(), HttpFailure::Kind::connectionError);
        // Tells a request that never got an answer from one that was answered with an error
        // status.
        QVERIFY(!failure.hasReply());
    }

    void silentPeerEndsInReceiveTimeout()
    {
        RawHttpServer peer;
        QVERIFY(peer.listen());
        peer.setSilent(true);
        // The third limit is the one meant to run out. The other two are far longer, so they
        // cannot end the request first.
        HttpClient client(HttpClientOptions{10s, 10s, 300ms});
        HttpRequest request;
        request.url = QUrl(peer.baseUrl() + QStringLiteral("/slow"));
        const HttpFailure failure = failureOf(client, request);
        QCOMPARE(failure.kind(), HttpFailure::Kind::receiveTimeout);
    }

    void everyPhaseHasALimitByDefault()
    {
        const HttpClientOptions options;
        QCOMPARE(options.connectTimeout, 15000ms);
        QCOMPARE(options.sendTimeout, 15000ms);
        QCOMPARE(options.receiveTimeout, 15000ms);
        // Equals 16777216, the number that the refusal messages in the tests below spell out.
        QCOMPARE(options.maxReplyBytes, 16 * 1024 * 1024);
        QCOMPARE(options.overallTimeout, 60000ms);
    }

    void anOversizedReplyIsRefusedBeforeItIsAllRead_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("bodyBytes");
        const QByteArray status = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        // The announced 20971520 bytes are 20 MiB, over the default bound of 16 MiB, so the header
        // alone is enough to refuse the reply.
        QTest::newRow("announced by its length")
            << status + "Content-Length: 20971520\r\nConnection: close\r\n\r\n"
            << qint64(20 * 1024 * 1024);
        // Without a length the bound is found while reading; the body is longer
        // than the bound and every buffer between the two ends together.
        QTest::newRow("found while reading") << status + "Connection: close\r\n\r\n"
                                             << qint64(96 * 1024 * 1024);
    }

    void anOversizedReplyIsRefusedBeforeItIsAllRead()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, bodyBytes);
        RawHttpServer peer;
        QVERIFY(peer.listen());
        peer.setStreamedReply(head, bodyBytes);
        HttpClient client;
        HttpRequest request;
        request.url = QUrl(peer.baseUrl() + QStringLiteral("/huge"));
        const HttpFailure failure = failureOf(client, request);
        // The kind is the general one, shared with refused redirects; the message is what tells
        // the cases apart.
        QCOMPARE(failure.kind(), HttpFailure::Kind::unknown);
        QCOMPARE(failure.message(),
                 QStringLiteral("The reply is larger than 16777216 bytes and it was refused."));
        // The peer learns of the closed connection a little later through the event loop, hence
        // the retry.
        QTRY_VERIFY(peer.allClosed());
        // Fewer bytes written than the body holds means that the transfer was cut off and not read
        // to its end and then thrown away.
        QVERIFY2(peer.bytesWritten() < bodyBytes, qPrintable(QString::number(peer.bytesWritten())));
    }

    // The client's network thread reads a reply no further ahead of the client
    // than a small buffer: while the client's thread is held and takes nothing,
    // its side stops reading however much the peer has to give, and once it
    // reads on, it refuses the reply at its bound.
    void theNetworkThreadReadsNoFurtherAheadThanTheClientTakes_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QJsonValue>("body");
        QTest::newRow("without a body") << QByteArray("GET") << QJsonValue();
        // A request with a body is checked as well, so that the limit on reading ahead holds for
        // both ways of sending.
        QTest::newRow("with a body") << QByteArray("POST") << QJsonValue(QJsonObject{{"page", 1}});
    }

    void theNetworkThreadReadsNoFurtherAheadThanTheClientTakes()
    {
        QFETCH(QByteArray, method);
        QFETCH(QJsonValue, body);
        // Well above the 16 MiB bound and what the socket buffers can hold, so the peer cannot
        // finish unless the client's side keeps reading.
        constexpr qint64 bodyBytes = 96 * 1024 * 1024;
        // This peer has to go on writing while the test's thread is held, since that is when its
        // progress is watched.
        FloodingHttpPeer peer(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n", bodyBytes);
        QVERIFY(peer.listen());
        HttpClient client;
        HttpRequest request;
        request.url = QUrl(peer.baseUrl() + QStringLiteral("/huge"));
        request.method = method;
        // The null value of the row without a body is no object, so `json` stays unset and a plain
        // request goes out.
        if (body.isObject())
            request.json = body;
        // Started but not awaited yet, so the test can step in while the reply is still arriving.
        QCoro::Task<HttpResponse> reply = client.send(request);
        // The loop has to run until the body begins, as connecting and sending need it. An early
        // end also stops the wait, and the check after the hold reports it.
        QVERIFY(waitUntil([&peer] { return peer.bodyBytesWritten() > 0 || peer.ended(); }));

        // Ends when the peer is finished, which is the bad case, or when reading has really
        // stopped. A shut window alone could be a passing moment, so the network threads must be
        // asleep as well.
        QVERIFY(holdThreadUntil(
            [&peer] { return peer.ended() || (peer.clientWindowShut() && networkThreadsAsleep()); }));
        // An ended peer would mean that its 96 MiB were read, or the connection was closed, while
        // the client's thread took nothing.
        QVERIFY2(!peer.ended(), qPrintable(QString::number(peer.bodyBytesWritten())));

        std::optional<HttpFailure> failure;
        // `failureOf` would send a new request; here the one already running has to be awaited, so
        // the failure is caught by hand.
        try {
            await(std::move(reply));
        } catch (const HttpFailure &refusal) {
            failure = refusal;
        }
        QVERIFY(failure);
        QCOMPARE(failure->message(),
                 QStringLiteral("The reply is larger than 16777216 bytes and it was refused."));
        QVERIFY(waitUntil([&peer] { return peer.ended(); }));
        // After the refusal the connection ends with part of the body unsent, so the client did
        // not drain the rest.
        QVERIFY2(!peer.wroteAll(), qPrintable(QString::number(peer.bodyBytesWritten())));
    }

    void cancellationEndsTheRequestWithItsReason()
    {
        RawHttpServer peer;
        QVERIFY(peer.listen());
        peer.setSilent(true);
        HttpClient client;
        CancelHandle handle;
        HttpRequest request;
        request.url = QUrl(peer.baseUrl() + QStringLiteral("/slow"));
        // The request holds a bare pointer, so the handle has to live until the request has ended.
        request.cancel = &handle;
        // Fires while `failureOf` waits in the event loop. The peer never answers and the default
        // limits are 15 s or more, so after 100 ms the cancellation is what ends the request.
        QTimer::singleShot(100ms, &handle, [&handle] { handle.cancel(QStringLiteral("stop now")); });
        const HttpFailure failure = failureOf(client, request);
        QCOMPARE(failure.kind(), HttpFailure::Kind::cancelled);
        QCOMPARE(failure.message(), QStringLiteral("stop now"));
    }

    void multipartFileNamesAreEscaped_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("arrives");
        QTest::newRow("plain") << QStringLiteral("shot.png") << QStringLiteral("shot.png");
        // Quotes and backslashes are escaped on the way and must come out of the service's parser
        // unchanged.
        QTest::newRow("quote") << QStringLiteral("a\"b.png") << QStringLiteral("a\"b.png");
        QTest::newRow("backslash") << QStringLiteral("a\\b.png") << QStringLiteral("a\\b.png");
        // A raw line break would end the part's header line and let the rest of the name pass as a
        // header of its own. It is sent as `%0D%0A` and arrives in that form.
        QTest::newRow("line breaks") << QStringLiteral("a\r\nContent-Type: x.png")
                                     << QStringLiteral("a%0D%0AContent-Type: x.png");
        // Without escaping, the quote would close the file name and the remainder would count as a
        // second `name` parameter.
        QTest::newRow("extra parameter")
            << QStringLiteral("x\"; name=\"evil.png") << QStringLiteral("x\"; name=\"evil.png");
    }

    void multipartFileNamesAreEscaped()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, arrives);
        MultipartForm form;
        form.addField(QStringLiteral("type"), QStringLiteral("1"));
        form.addFile(QStringLiteral("media"), fileName, QByteArray(2048, 'x'));
        HttpRequest request = get(QStringLiteral("/anything"));
        request.method = "POST";
        request.form = form;
        QList<std::pair<qint64, qint64>> progress;
        // Collects the reports of bytes sent; the end of the test asks for at least one, without
        // fixing how many there are.
        request.onSendProgress = [&progress](qint64 sent, qint64 total) { progress.append({sent, total}); };
        HttpClient client;
        // The route does not have to exist: the service records the multipart body it received
        // even if the call fails.
        failureOf(client, request);
        const QJsonObject multipart = m_server.lastRequest().value(QStringLiteral("multipart")).toObject();
        QCOMPARE(
            multipart.value(QStringLiteral("fields")).toObject().value(QStringLiteral("type")).toString(),
            QStringLiteral("1"));
        const QJsonArray files = multipart.value(QStringLiteral("files")).toArray();
        // A name that broke out of its quotes could also show up as a wrong number of parts, so
        // the count is checked before the name.
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].toObject().value(QStringLiteral("field")).toString(), QStringLiteral("media"));
        QCOMPARE(files[0].toObject().value(QStringLiteral("filename")).toString(), arrives);
        QCOMPARE(files[0].toObject().value(QStringLiteral("size")).toInt(), 2048);
        QVERIFY(!progress.isEmpty());
    }

    void aRedirectLeavesNeitherTokenNorBodyWithAnotherOrigin_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QJsonValue>("body");
        const QJsonObject signIn{{QStringLiteral("username"), QStringLiteral("ana")},
                                 {QStringLiteral("password"), QStringLiteral("secret-password")}};
        QTest::newRow("another host, 301") << "127.0.0.2" << 301 << QByteArray("GET") << QJsonValue();
        QTest::newRow("another host, 302") << "127.0.0.2" << 302 << QByteArray("GET") << QJsonValue();
        QTest::newRow("another host, 303 after a post")
            << "127.0.0.2" << 303 << QByteArray("POST") << QJsonValue(signIn);
        // By the HTTP standard 307 and 308 repeat the method and the body, so following one of
        // them would hand the sign-in data to the other origin. A 303 turns the request into a
        // `GET`.
        QTest::newRow("another host, 307 with the sign-in body")
            << "127.0.0.2" << 307 << QByteArray("POST") << QJsonValue(signIn);
        QTest::newRow("another host, 308 with the sign-in body")
            << "127.0.0.2" << 308 << QByteArray("POST") << QJsonValue(signIn);
        // Here the host stays the same and the port alone differs, which already makes it another
        // origin.
        QTest::newRow("another port, 307 with the sign-in body")
            << "127.0.0.1" << 307 << QByteArray("POST") << QJsonValue(signIn);
    }

    void aRedirectLeavesNeitherTokenNorBodyWithAnotherOrigin()
    {
        QFETCH(QString, elsewhere);
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        QFETCH(QJsonValue, body);
        RawHttpServer other;
        // Has to listen before the service's reply is set up, because the `Location` header
        // contains its port.
        QVERIFY(other.listen(QHostAddress(elsewhere)));
        RawHttpServer service;
        QVERIFY(service.listen());
        service.setReply(status, "text/plain", "moved",
                         "Location: " + other.baseUrl().toUtf8() + "/auth/login\r\n");
        HttpRequest request;
        request.method = method;
        request.url = QUrl(service.baseUrl() + QStringLiteral("/auth/login"));
        request.setHeader("Authorization", "Bearer secret-token");
        // Rows without a body carry a null value, and `json` is then left unset so that no body is
        // sent.
        if (!body.isUndefined() && !body.isNull())
            request.json = body;
        const HttpFailure failure = failureOf(HttpClient(), request);
        QCOMPARE(failure.kind(), HttpFailure::Kind::unknown);
        QCOMPARE(failure.message(),
                 QStringLiteral("The reply redirects to another origin and it was not followed."));
        // One request in all: the client did not try the first address again after refusing to
        // follow.
        QCOMPARE(service.received().size(), 1);
        // The peer must not even see a request without the token. `value(0)` gives an empty array
        // when there is none, so the failure text can be built in either case.
        QVERIFY2(other.received().isEmpty(), other.received().value(0).constData());
    }

    void aRedirectWithinTheOriginIsFollowed()
    {
        RawHttpServer service;
        QVERIFY(service.listen());
        // Applies to `/old` alone; the general reply set next answers `/new`, so the redirect does
        // not lead back to itself.
        service.setReplyFor("/old", 307, "text/plain", "moved",
                            "Location: " + service.baseUrl().toUtf8() + "/new\r\n");
        service.setReply(200, "application/json", "{\"moved\":true}");
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(service.baseUrl() + QStringLiteral("/old"));
        request.setHeader("Authorization", "Bearer secret-token");
        request.json = QJsonObject{{QStringLiteral("a"), 1}};
        const HttpResponse response = await(HttpClient().send(request));
        QCOMPARE(response.data, QJsonValue(QJsonObject{{QStringLiteral("moved"), true}}));
        // The record also holds the first request to `/old`, so the followed one is picked by its
        // request line.
        const auto followed =
            std::find_if(service.received().cbegin(), service.received().cend(),
                         [](const QByteArray &sent) { return sent.startsWith("POST /new "); });
        QVERIFY(followed != service.received().cend());
        QVERIFY(followed->contains("\r\nAuthorization: Bearer secret-token\r\n"));
        // A 307 keeps method and body: the same JSON must follow the blank line that ends the
        // headers.
        QVERIFY(followed->endsWith("\r\n\r\n{\"a\":1}"));
    }

    void onlyTheSameSchemeHostAndPortAreTheSameOrigin_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("same");
        QTest::newRow("another path") << "https://api.example.com/a"
                                      << "https://api.example.com/b?c=1" << true;
        // Port 443 is the default of https, so leaving it out and writing it down mean the same
        // origin.
        QTest::newRow("the scheme's own port written out") << "https://api.example.com/a"
                                                           << "https://api.example.com:443/b" << true;
        // Host names are not case-sensitive, so capitals must not make a redirect look foreign.
        QTest::newRow("host in capitals") << "https://api.example.com/a"
                                          << "https://API.EXAMPLE.COM/b" << true;
        QTest::newRow("down to http") << "https://api.example.com/a"
                                      << "http://api.example.com/a" << false;
        // Host and port are equal here, which shows that the scheme counts by itself and that a
        // step up to https is no exception.
        QTest::newRow("up to https") << "http://127.0.0.1:3917/a"
                                     << "https://127.0.0.1:3917/a" << false;
        QTest::newRow("another port") << "https://api.example.com/a"
                                      << "https://api.example.com:8443/a" << false;
        QTest::newRow("another host") << "https://api.example.com/a"
                                      << "https://evil.example/a" << false;
        // Sharing a parent domain is not enough; the whole host name has to match.
        QTest::newRow("a subdomain") << "https://example.com/a"
                                     << "https://api.example.com/a" << false;
        QTest::newRow("another loopback address") << "http://127.0.0.1:3917/a"
                                                  << "http://127.0.0.2:3917/a" << false;
    }

    void onlyTheSameSchemeHostAndPortAreTheSameOrigin()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, same);
        QCOMPARE(AddressPolicy::isSameOrigin(QUrl(from), QUrl(to)), same);
    }

    void aReplyThatDripsEndsAtTheOverallLimit_data()
    {
        QTest::addColumn<bool>("sendsAFile");
        QTest::newRow("a call without file") << false;
        // The overall limit does not apply to a request that sends a file, so this row expects the
        // complete reply under the same options.
        QTest::newRow("a file upload") << true;
    }

    void aReplyThatDripsEndsAtTheOverallLimit()
    {
        QFETCH(bool, sendsAFile);
        RawHttpServer peer;
        QVERIFY(peer.listen());
        constexpr qint64 bodyBytes = 60;
        // The pauses of 50 ms stay far below the default receive limit of 15 s, so a limit on
        // silence alone would never end this reply.
        peer.setDrippingReply("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                  QByteArray::number(bodyBytes) + "\r\nConnection: close\r\n\r\n",
                              bodyBytes, 50ms);
        HttpClientOptions options;
        options.overallTimeout = 300ms;
        HttpClient client(options);
        HttpRequest request;
        request.url = QUrl(peer.baseUrl() + QStringLiteral("/drip"));
        if (sendsAFile) {
            MultipartForm form;
            form.addFile(QStringLiteral("media"), QStringLiteral("shot.png"), QByteArray(2048, 'x'));
            request.method = "POST";
            request.form = form;
            const HttpResponse response = await(client.send(request));
            // The whole body of 60 characters has arrived, although the reply took longer than the
            // 300 ms allowed in all.
            QCOMPARE(response.data.toString().size(), bodyBytes);
            return;
        }
        const HttpFailure failure = failureOf(client, request);
        // Shares its kind with a silent peer; the message names the overall limit and so tells the
        // two apart.
        QCOMPARE(failure.kind(), HttpFailure::Kind::receiveTimeout);
        QCOMPARE(failure.message(),
                 QStringLiteral("The request took longer than 300 ms in all and it was aborted."));
        QTRY_VERIFY(peer.allClosed());
    }

    // Replies under way hold what has arrived of them, not room for the
    // largest reply taken: thousands of small calls at once (a flood of
    // friend requests, each reading its sender) would otherwise hold
    // gigabytes of the heap while they run, and the heap keeps it after.
    void repliesUnderWayHoldWhatHasArrived()
    {
        RawHttpServer peer;
        QVERIFY(peer.listen());
        constexpr int calls = 20;
        constexpr qint64 bodyBytes = 40;
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                QByteArray::number(bodyBytes) + "\r\nConnection: close\r\n\r\n";
        peer.setDrippingReply(head, bodyBytes, 20ms);
        // glibc counts ordinary allocations in `uordblks` and large blocks mapped on their own in
        // `hblkhd`. Both are added, because buffers of many megabytes would usually show up in the
        // second.
        const auto heapInUse = [] {
            const struct mallinfo2 heap = mallinfo2();
            return qint64(heap.uordblks + heap.hblkhd);
        };
        // Measured before the client exists, so what the client itself allocates counts towards
        // the limit below as well.
        const qint64 before = heapInUse();
        HttpClient client;
        HttpRequest request;
        request.url = QUrl(peer.baseUrl() + QStringLiteral("/drip"));
        std::vector<QCoro::Task<HttpResponse>> running;
        // Started one after another without awaiting, so that all 20 are under way together. The
        // wait that follows asks for 20 heads and 400 body bytes in total, half of each 40-byte
        // body on average.
        for (int call = 0; call < calls; ++call)
            running.push_back(client.send(request));
        // Every reply has had a part of its body for a while.
        QTRY_VERIFY_WITH_TIMEOUT(peer.bytesWritten() >= calls * (head.size() + bodyBytes / 2), 20000);
        const qint64 held = heapInUse() - before;
        // The allowance is 256 KiB a call, 5 MiB for all 20. Reserving the largest reply of 16 MiB
        // for each would take 320 MiB, so the check has plenty of room on both sides.
        QVERIFY2(held < calls * 256 * 1024,
                 qPrintable(QStringLiteral("%1 bytes held by %2 calls under way").arg(held).arg(calls)));
        // Lets every call finish and checks its 40 characters, which shows that the replies
        // measured above were still in progress and not already failed.
        for (QCoro::Task<HttpResponse> &call : running)
            QCOMPARE(await(std::move(call)).data.toString().size(), bodyBytes);
    }

    void unreadableUploadFailsBeforeAnyRequest()
    {
        // No client is created here: the error comes while the form is being put together, so a
        // bad path is found before anything is sent.
        MultipartForm form;
        QVERIFY_THROWS_EXCEPTION(
            Exception, form.addFileFromPath(QStringLiteral("media"), QStringLiteral("/nonexistent/x.png")));
    }
};

// Provides the event loop that the requests, timers and peers need, without a display.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
