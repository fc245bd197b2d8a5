/*
 * Sends one request through Qt's network stack and ends in either a response or an HttpFailure.
 * send runs the interceptors, start hands the request to the manager, and a RequestWatch follows
 * the reply, enforcing time and size limits and collecting the body while the coroutine waits. The
 * watch records why it aborted a reply, and failureOf reads that record before Qt's own error.
 * Interceptors run in the order they were added.
 */
#include "api/http_client.h"

#include "api/http_exchange_hook.h"
#include "api/http_request_logger.h"
#include "core/address_policy.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>

// Held by a shared pointer so that a running send keeps the manager and interceptors alive after
// its client is gone.
struct HttpClient::State {
    HttpClientOptions options;
    // Bound to the thread that creates the client, as every QObject is, so requests have to be
    // sent from that thread.
    std::unique_ptr<QNetworkAccessManager> manager = std::make_unique<QNetworkAccessManager>();
    QList<std::shared_ptr<HttpInterceptor>> interceptors;
};

namespace {

using Kind = HttpFailure::Kind;

// How much of a reply the transport holds before the watch has taken it, so
// that an oversized reply is cut off after about this much beyond the bound.
constexpr qint64 replyBufferBytes = 256 * 1024;

QString tooLargeMessage(qint64 limit)
{
    return QStringLiteral("The reply is larger than %1 bytes and it was refused.").arg(limit);
}

QString overallTimeoutMessage(std::chrono::milliseconds limit)
{
    return QStringLiteral("The request took longer than %1 ms in all and it was aborted.").arg(limit.count());
}

bool sendsAFile(const HttpRequest &request)
{
    return request.form && !request.form->files().isEmpty();
}

// Follows one reply through its phases (connecting, sending, receiving) and
// aborts it when a phase's limit or the overall limit passes, the reply grows
// over its bound, redirects to another origin or the request is cancelled. The
// connection counts as made at the first upload progress, the end of sending
// or the first reply data, whichever comes first.
class RequestWatch : public QObject {
public:
    // Borrows the reply, which has to outlive the watch, and copies what it needs from the request
    // and options. The signal connections use the watch as their context, so they end with it.
    RequestWatch(QNetworkReply *reply, const HttpClientOptions &options, const HttpRequest &request)
        : m_reply(reply)
        , m_options(options)
        , m_hasBody(request.hasBody())
    {
        // Qt passes the bound on to its network thread only once the request
        // has started, which for a request with a body (here every one, if
        // empty) is at the next turn of the event loop: a bound set before is
        // lost and that thread reads the whole reply as fast as it comes.
        QMetaObject::invokeMethod(
            reply, [reply] { reply->setReadBufferSize(replyBufferBytes); }, Qt::QueuedConnection);
        for (QTimer *timer : {&m_connectTimer, &m_sendTimer, &m_receiveTimer, &m_overallTimer})
            timer->setSingleShot(true);
        connect(&m_connectTimer, &QTimer::timeout, this, [this] { abortAs(Kind::connectionTimeout); });
        connect(&m_sendTimer, &QTimer::timeout, this, [this] { abortAs(Kind::sendTimeout); });
        connect(&m_receiveTimer, &QTimer::timeout, this, [this] { abortAs(Kind::receiveTimeout); });
        connect(&m_overallTimer, &QTimer::timeout, this,
                [this] { abortAs(Kind::receiveTimeout, overallTimeoutMessage(m_options.overallTimeout)); });
        // With the user-verified policy set in start, Qt waits for redirectAllowed before it
        // follows. Each target is compared with the request's first address, so a chain of
        // redirects cannot wander off step by step.
        connect(reply, &QNetworkReply::redirected, this, [this, origin = request.url](const QUrl &target) {
            if (AddressPolicy::isSameOrigin(origin, target))
                emit m_reply->redirectAllowed();
            else
                abortAs(Kind::unknown,
                        QStringLiteral("The reply redirects to another origin and it was not followed."));
        });

        connect(reply, &QNetworkReply::uploadProgress, this,
                [this, progress = request.onSendProgress](qint64 sent, qint64 total) {
                    if (sent > 0)
                        connected();
                    // Restarted at each report, so the limit bounds a standstill in sending, not
                    // the whole upload: with a limit of 10 s, a 60 s upload gets past this timer
                    // if bytes keep moving.
                    restart(m_sendTimer, m_options.sendTimeout);
                    if (progress)
                        progress(sent, total);
                });
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            // On the first sign of a connection this may start the send timer, since m_sent is
            // still false; the stop below ends it again.
            connected();
            m_sent = true;
            m_sendTimer.stop();
            restart(m_receiveTimer, m_options.receiveTimeout);
        });
        const auto receiving = [this] {
            connected();
            restart(m_receiveTimer, m_options.receiveTimeout);
        };
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, receiving] {
            receiving();
            // A declared length over the bound ends the request before the body is read. Without
            // the header the value is invalid and takeBody does the counting.
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > m_options.maxReplyBytes)
                refuseAsTooLarge();
        });
        connect(reply, &QNetworkReply::readyRead, this, [this, receiving] {
            // Data has to be taken as it arrives: with the read buffer full, Qt stops reading from
            // the connection.
            receiving();
            takeBody();
        });
        if (request.cancel) {
            connect(request.cancel.data(), &CancelHandle::cancelled, this,
                    [this](const QString &reason) { abortAs(Kind::cancelled, reason); });
        }
        // Qt reports no event between the connection and the reply of a request
        // without body, so there the receive limit counts from the start and
        // covers the connection too.
        if (m_hasBody)
            restart(m_connectTimer, m_options.connectTimeout);
        else
            restart(m_receiveTimer, m_options.receiveTimeout);
        // An upload with files may run as long as it makes progress, so just the phase limits
        // apply to it.
        if (!sendsAFile(request))
            restart(m_overallTimer, m_options.overallTimeout);
    }

    std::optional<Kind> abortKind() const { return m_abortKind; }
    const QString &abortReason() const { return m_abortReason; }

    // The whole reply body; empty when it was refused.
    QByteArray body()
    {
        takeBody();
        return m_abortKind ? QByteArray() : m_body;
    }

private:
    // Starting a running timer begins its count anew. A limit of zero fires at the next turn of
    // the event loop; it does not switch the timer off.
    static void restart(QTimer &timer, std::chrono::milliseconds limit) { timer.start(limit); }

    void takeBody()
    {
        if (m_abortKind)
            return;
        // A read makes room for all it is allowed to take: asking for no more
        // than has arrived keeps a small reply as small as it is, not the size
        // of the bound, for as long as its call runs.
        const qint64 room = m_options.maxReplyBytes + 1 - m_body.size();
        // The one byte above the bound is what shows an excess: with a bound of 10 and 8 bytes
        // held, room is 3, so a body of 10 passes and an 11th byte gets it refused.
        m_body += m_reply->read(std::min(room, m_reply->bytesAvailable()));
        if (m_body.size() > m_options.maxReplyBytes)
            refuseAsTooLarge();
    }

    // Also after the reply has finished, when its last chunk passed the bound.
    void refuseAsTooLarge()
    {
        m_body.clear();
        abortAs(Kind::unknown, tooLargeMessage(m_options.maxReplyBytes));
        // abortAs leaves a finished reply alone and records nothing, so the refusal is recorded
        // here in that case.
        if (!m_abortKind) {
            m_abortKind = Kind::unknown;
            m_abortReason = tooLargeMessage(m_options.maxReplyBytes);
        }
    }

    void connected()
    {
        // Several signals report the connection; only the first may switch timers, or later ones
        // would restart a phase that has moved on.
        if (m_connected)
            return;
        m_connected = true;
        m_connectTimer.stop();
        if (m_hasBody && !m_sent)
            restart(m_sendTimer, m_options.sendTimeout);
        else
            restart(m_receiveTimer, m_options.receiveTimeout);
    }

    void abortAs(Kind kind, const QString &reason = {})
    {
        // The first reason wins, and a reply that has finished keeps its result.
        if (m_abortKind || m_reply->isFinished())
            return;
        // Recorded before abort(), which makes the reply finish and can wake the waiting send at
        // once; send then needs the kind to be set.
        m_abortKind = kind;
        m_abortReason = reason;
        for (QTimer *timer : {&m_connectTimer, &m_sendTimer, &m_receiveTimer, &m_overallTimer})
            timer->stop();
        m_reply->abort();
    }

    QNetworkReply *m_reply;
    HttpClientOptions m_options;
    bool m_hasBody;
    bool m_connected = false;
    bool m_sent = false;
    QTimer m_connectTimer;
    QTimer m_sendTimer;
    QTimer m_receiveTimer;
    QTimer m_overallTimer;
    std::optional<Kind> m_abortKind;
    QString m_abortReason;
    QByteArray m_body;
};

struct ReplyDeleter {
    // send can be resumed from within the reply's own finished signal, where deleting the reply
    // directly would destroy an object still in use.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

bool isJsonType(const QByteArray &contentType)
{
    // "application/problem+json; charset=utf-8" is cut to "application/problem+json" and counts as
    // JSON; a missing type is empty and does not.
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type == "application/json" || type.endsWith("+json");
}

// An undecodable body stays text, which every operation refuses as the wrong shape.
QJsonValue decodeBody(const QByteArray &contentType, const QByteArray &body)
{
    if (!isJsonType(contentType))
        return QString::fromUtf8(body);
    if (body.trimmed().isEmpty())
        return QJsonValue::Null;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return QString::fromUtf8(body);
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    // A top-level scalar: QJsonDocument takes only objects and arrays.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]");
    return wrapped.array().at(0);
}

QVariant bodyAsVariant(const QJsonValue &data)
{
    // An invalid QVariant stands for no body: BackendErrorHook and FailedRequestReporter test
    // isValid() before they use it.
    if (data.isNull() || data.isUndefined())
        return {};
    return data.toVariant();
}

QString timeoutMessage(Kind kind, std::chrono::milliseconds limit)
{
    const QString phase = kind == Kind::connectionTimeout ? QStringLiteral("connection")
                          : kind == Kind::sendTimeout     ? QStringLiteral("sending")
                                                          : QStringLiteral("receiving");
    return QStringLiteral("The request's %1 took longer than %2 ms and it was aborted.")
        .arg(phase)
        .arg(limit.count());
}

// Used when the watch did not end the reply. HTTP error statuses do not get here, since send
// handles a reply with a status first.
Kind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return Kind::badCertificate;
    case QNetworkReply::OperationCanceledError:
        return Kind::cancelled;
    case QNetworkReply::TimeoutError:
        return Kind::connectionTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return Kind::connectionError;
    default:
        return Kind::unknown;
    }
}

QString errorName(QNetworkReply::NetworkError error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

HttpFailure failureOf(const QNetworkReply &reply, const RequestWatch &watch, const HttpRequest &request,
                      const HttpClientOptions &options)
{
    const HttpFailure::Request target{QString::fromLatin1(request.method), request.url};
    // Asked first because abort() leaves OperationCanceledError in the reply, which kindOf would
    // turn into cancelled even after a timeout.
    if (const auto kind = watch.abortKind()) {
        switch (*kind) {
        case Kind::connectionTimeout:
            return HttpFailure(*kind, target, timeoutMessage(*kind, options.connectTimeout));
        case Kind::sendTimeout:
            return HttpFailure(*kind, target, timeoutMessage(*kind, options.sendTimeout));
        case Kind::receiveTimeout:
            // The overall limit shares this kind and brings its own message; the receive timer
            // leaves the reason empty.
            if (!watch.abortReason().isEmpty())
                return HttpFailure(*kind, target, watch.abortReason());
            return HttpFailure(*kind, target, timeoutMessage(*kind, options.receiveTimeout));
        case Kind::unknown:
            return HttpFailure(*kind, target, watch.abortReason());
        default:
            return HttpFailure(Kind::cancelled, target, watch.abortReason());
        }
    }
    const Kind kind = kindOf(reply.error());
    return HttpFailure(kind, target, QStringLiteral("The connection failed: ") + errorName(reply.error()));
}

std::unique_ptr<QHttpMultiPart> multipartOf(const MultipartForm &form)
{
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const MultipartForm::Field &field : form.fields()) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray("form-data; name=\"" + MultipartForm::quotedFileName(field.name) + "\""));
        part.setBody(field.value.toUtf8());
        multipart->append(part);
    }
    for (const MultipartForm::File &file : form.files()) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray("form-data; name=\"" + MultipartForm::quotedFileName(file.field) +
                                  "\"; filename=\"" + MultipartForm::quotedFileName(file.fileName) + "\""));
        part.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType);
        part.setBody(file.content);
        multipart->append(part);
    }
    return multipart;
}

QByteArray jsonText(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // Anything but an array is taken as an object, so a bare text or number would go out as "{}".
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QNetworkReply *start(QNetworkAccessManager &manager, const HttpRequest &request)
{
    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::UserVerifiedRedirectPolicy);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    if (request.form) {
        auto multipart = multipartOf(*request.form);
        QNetworkReply *reply = manager.sendCustomRequest(networkRequest, request.method, multipart.get());
        // The multipart has to last as long as Qt reads from it, so the reply becomes its owner.
        // Until then the unique_ptr frees it if sending throws.
        multipart.release()->setParent(reply);
        return reply;
    }
    return manager.sendCustomRequest(networkRequest, request.method,
                                     request.json ? jsonText(*request.json) : QByteArray());
}

} // namespace

HttpClient::HttpClient(HttpClientOptions options)
    : m_state(std::make_shared<State>())
{
    m_state->options = options;
}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    m_state->interceptors.append(std::move(interceptor));
}

const HttpClientOptions &HttpClient::options() const
{
    return m_state->options;
}

std::shared_ptr<const HttpRequestLogger> HttpClient::requestLogger() const
{
    for (const auto &interceptor : std::as_const(m_state->interceptors)) {
        if (auto logger = std::dynamic_pointer_cast<const HttpRequestLogger>(interceptor))
            return logger;
    }
    return nullptr;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) const
{
    // Keeps the manager, which owns its replies, alive until this call ends even when the client
    // goes first.
    const std::shared_ptr<State> state = m_state;
    const QDateTime started = QDateTime::currentDateTimeUtc();
    // A header set by the caller stays. A form is left out here because Qt writes its type with
    // the boundary between the parts.
    if (request.json && !request.hasHeader("Content-Type"))
        request.setHeader("Content-Type", "application/json");
    for (const auto &interceptor : std::as_const(state->interceptors))
        interceptor->onRequest(request);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(start(*state->manager, request));
    // Declared after the reply, so it is destroyed first and its pointer stays valid for its whole
    // life.
    RequestWatch watch(reply.get(), state->options, request);
    // cancel() signals one time, so a handle used before the watch listened is noticed here. The
    // watch then has no kind recorded, and the message comes from the handle further down.
    if (request.cancel && request.cancel->isCancelled())
        reply->abort();
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply aborted midway can have a status already, so the watch's record goes first. Error
    // statuses such as 404 come this way too.
    if (!watch.abortKind() && status.isValid()) {
        HttpExchangeHook::notify(request.method, request.url, status.toInt(), started);
        HttpResponse response{request, status.toInt(), reply->rawHeader("Content-Type"), {}};
        // Decoded before the status is looked at, since a failure carries its body as well.
        response.data = decodeBody(response.contentType, watch.body());
        if (response.status >= 200 && response.status <= 299) {
            for (const auto &interceptor : std::as_const(state->interceptors))
                interceptor->onResponse(response);
            co_return response;
        }
        HttpFailure failure(Kind::badResponse, {QString::fromLatin1(request.method), request.url},
                            QStringLiteral("Http status error [%1]").arg(response.status), response.status,
                            bodyAsVariant(response.data));
        // A hook may replace the failure, as BackendErrorHook does, so one object passes through
        // them all and its final state is thrown.
        for (const auto &interceptor : std::as_const(state->interceptors))
            interceptor->onError(failure, request);
        throw failure;
    }
    // Reported without a status, also when an aborted reply had one.
    HttpExchangeHook::notify(request.method, request.url, std::nullopt, started);
    HttpFailure failure =
        request.cancel && request.cancel->isCancelled() && !watch.abortKind()
            ? HttpFailure(Kind::cancelled, {QString::fromLatin1(request.method), request.url},
                          request.cancel->reason())
            : failureOf(*reply, watch, request, state->options);
    for (const auto &interceptor : std::as_const(state->interceptors))
        interceptor->onError(failure, request);
    throw failure;
}
