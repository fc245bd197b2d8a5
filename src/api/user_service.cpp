/*
 * Calls the service's user routes and turns the replies into models or plain JSON. A call copies
 * the client, and the store where it needs the stored token, then awaits the Authorization header,
 * sends, and reads the reply. The calls differ mainly in how they treat a failure: some let it
 * pass, some log it and rethrow, updateUser turns it into a MapError, and getUserInfo reports its
 * own time limit as a connection time-out.
 */
#include "api/user_service.h"

#include "api/api_address.h"
#include "api/backend_error_hook.h"
#include "api/failed_request_reporter.h"
#include "api/http_log.h"
#include "api/http_request_logger.h"
#include "api/live_channel_logger.h"
#include "api/service_support.h"
#include "api/upload_progress.h"
#include "core/debug_output.h"
#include "core/logger.h"

#include <QTimer>

using namespace std::chrono_literals;
using namespace ServiceSupport;

namespace {

const auto userInfoLimit = 15s;

// Builds the client complete with its interceptors, so that the copies the calls take of m_client
// carry them too.
HttpClient userClient(HttpClientOptions options)
{
    HttpClient client(options);
    client.addInterceptor(std::make_shared<FailedRequestReporter>());
    client.addInterceptor(std::make_shared<HttpRequestLogger>());
    client.addInterceptor(std::make_shared<BackendErrorHook>());
    return client;
}

// Adapts the caller's callback to the transport's byte counts. While the total is unknown it
// neither logs nor reports; an empty callback still gets the debug line. For 512 of 2048 bytes it
// writes "0.5 2.0" and reports 25.
HttpRequest::SendProgress percentages(UserService::Progress progress)
{
    return [progress = std::move(progress)](qint64 sent, qint64 total) {
        const std::optional<int> percent = uploadPercentage(sent, total);
        if (!percent)
            return;
        DebugOutput::write(httpLog(), kibibytes(sent) + QLatin1Char(' ') + kibibytes(total));
        if (progress)
            progress(*percent);
    };
}

} // namespace

UserService::UserService(HttpClientOptions options)
    : m_client(userClient(options))
{
}

HttpClientOptions UserService::defaultOptions()
{
    return {10s, 15s, 15s};
}

QString UserService::baseUrl() const
{
    return ApiAddress::baseUrl();
}

QCoro::Task<User> UserService::getUserInfo() const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    std::exception_ptr error;
    CancelHandle cancel;
    // Tells this call's own limit apart from other failures, since both arrive below as an
    // exception. The timer is declared after the flag and the cancel handle, so it is destroyed
    // before the two objects its handler uses.
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &cancel, [&cancel, &timedOut] {
        timedOut = true;
        cancel.cancel(QStringLiteral("Timeout from manual Future.timeout"));
    });
    // Started before the token is read, so the 15 s count the wait for the store as well as the
    // request.
    limit.start(userInfoLimit);
    // Declared outside the try block because the time-out failure built after it names the
    // address.
    QUrl url;
    try {
        url = ApiAddress::api(QStringLiteral("/user/info"));
        HttpRequest request = authorized("GET", url, co_await bearer(store));
        request.cancel = &cancel;
        const HttpResponse response = co_await client.send(request);
        limit.stop();
        co_return User::fromJson(requireObject(response.data));
    } catch (...) {
        error = std::current_exception();
    }
    // Once the timer has fired, whatever the cancelled request threw is replaced. A failure that
    // came before the limit keeps its type and details.
    if (timedOut)
        error = std::make_exception_ptr(HttpFailure(HttpFailure::Kind::connectionTimeout,
                                                    {QStringLiteral("GET"), url},
                                                    QStringLiteral("Conexión atascada al resolver red")));
    DebugOutput::write(httpLog(), QStringLiteral("Error getting user info ") + describeError(error));
    std::rethrow_exception(error);
}

QCoro::Task<SimpleUser> UserService::getUserInfoById(QString id) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    DebugOutput::write(httpLog(), QStringLiteral("Getting user info: ") + id);
    const QUrl url = ApiAddress::api(QStringLiteral("/user/info/") + ApiAddress::segment(id));
    const HttpResponse response = co_await client.send(authorized("GET", url, co_await bearer(store)));
    co_return SimpleUser::fromJson(requireObject(response.data));
}

// Asks for several users with one POST whose body is {"ids": [...]}; an empty list is sent as an
// empty array. One reply entry that is not an object fails the whole call, and the error names its
// position, such as "reply[2]".
QCoro::Task<QList<SimpleUser>> UserService::getUsersInfoByIds(QStringList ids) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    DebugOutput::write(httpLog(), QStringLiteral("Getting info of users: ") + listText(ids));
    HttpRequest request =
        authorized("POST", ApiAddress::api(QStringLiteral("/user/info/multiple")), co_await bearer(store));
    request.json = QJsonObject{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}};
    const HttpResponse response = co_await client.send(request);
    co_return recordList<SimpleUser>(response.data);
}

QCoro::Task<QJsonValue> UserService::searchUser(QString text) const
{
    // The path has no leading slash because userGetRequest puts one in front: "user/search/ana" is
    // requested as "/user/search/ana".
    co_return co_await userGetRequest(QStringLiteral("user/search/") + ApiAddress::segment(text));
}

QCoro::Task<QJsonValue> UserService::searchUserToInvite(QString text) const
{
    co_return co_await userGetRequest(QStringLiteral("user/search-to-invite/") + ApiAddress::segment(text));
}

// Returns the reply's JSON as it came, without checking its shape, so the caller must handle
// whatever kind of value it gets. The try block also covers reading the token, so a failing store
// is logged like a failed request.
QCoro::Task<QJsonValue> UserService::userGetRequest(QString path) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    try {
        const QUrl url = ApiAddress::api(QLatin1Char('/') + path);
        const HttpResponse response = co_await client.send(authorized("GET", url, co_await bearer(store)));
        co_return response.data;
    } catch (...) {
        liveChannelLogger().error(describeError(std::current_exception()), std::current_exception());
        throw;
    }
}

// The caller's token takes the place of the stored one: the store is neither read nor changed, so
// this works for a token that has not been saved.
QCoro::Task<User> UserService::getUserInfoByExternalToken(QString token) const
{
    const HttpClient client = m_client;
    const QUrl url = ApiAddress::api(QStringLiteral("/user/info"));
    const HttpResponse response = co_await client.send(authorized("GET", url, "Bearer " + token.toUtf8()));
    co_return User::fromJson(requireObject(response.data));
}

// Uses the same route as updateUser, but takes any fields and returns the reply object unparsed.
// The original exception is rethrown, so callers can still inspect an HttpFailure, which
// updateUser does not allow.
QCoro::Task<QJsonObject> UserService::userPutRequest(QJsonObject body) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    try {
        HttpRequest request = authorized(
            "PUT", ApiAddress::api(QLatin1Char('/') + QStringLiteral("user/update")), co_await bearer(store));
        request.setHeader("Content-Type", "application/json");
        request.json = body;
        const HttpResponse response = co_await client.send(request);
        co_return requireObject(response.data);
    } catch (...) {
        liveChannelLogger().error(describeError(std::current_exception()), std::current_exception());
        throw;
    }
}

QCoro::Task<User> UserService::updateUser(UpdateUser update) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    std::exception_ptr error;
    try {
        HttpRequest request =
            authorized("PUT", ApiAddress::api(QStringLiteral("/user/update")), co_await bearer(store));
        request.json = update.toJson();
        const HttpResponse response = co_await client.send(request);
        co_return User::fromJson(requireObject(response.data));
    } catch (...) {
        error = std::current_exception();
    }
    // The service's own object goes through whole, so a caller can read its "message". Everything
    // without such an object ends as NETWORK_ERROR: a lost connection, a failed reply with a text
    // body, and also a successful reply that could not be read as a User.
    throw MapError(replyObject(error).value_or(
        QVariantMap{{QStringLiteral("message"), QStringLiteral("NETWORK_ERROR")}}));
}

QCoro::Task<UpdateProfilePictureResponse> UserService::updateProfilePicture(QString filePath,
                                                                            Progress progress) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    try {
        HttpRequest request =
            authorized("POST", ApiAddress::api(QStringLiteral("/user/update-img")), co_await bearer(store));
        MultipartForm form;
        // Inside the try block, so that a failure to add the picture is logged before it passes
        // on, as a failed request is.
        form.addFileFromPath(QStringLiteral("image"), filePath);
        request.form = form;
        request.onSendProgress = percentages(progress);
        const HttpResponse response = co_await client.send(request);
        co_return UpdateProfilePictureResponse::fromJson(requireObject(response.data));
    } catch (...) {
        DebugOutput::write(httpLog(), describeError(std::current_exception()));
        throw;
    }
}

// Sends the password in the body of the DELETE, not in its address. The stored token is left as it
// was, so clearing the local session after a success is up to the caller.
QCoro::Task<QJsonObject> UserService::deleteUser(QString password) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    HttpRequest request =
        authorized("DELETE", ApiAddress::api(QStringLiteral("/super/user")), co_await bearer(store));
    request.json = QJsonObject{{QStringLiteral("password"), password}};
    const HttpResponse response = co_await client.send(request);
    co_return requireObject(response.data);
}
