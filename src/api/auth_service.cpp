/*
 * Runs the account calls and turns a reply into a stored session. On sign-in and sign-up,
 * sessionOf checks the reply, storeSession writes both entries and startSignedInServices then
 * reads the token back from the store, so storing has to come before starting. The calls that give
 * a failure map catch storage and parsing errors along with network ones, while updatePassword and
 * storeSessionOf let theirs through. A failed service start is logged and leaves the sign-in
 * successful.
 */
#include "api/auth_service.h"

#include "api/api_address.h"
#include "api/http_log.h"
#include "api/http_request_logger.h"
#include "api/service_support.h"
#include "api/session_services.h"
#include "core/debug_output.h"
#include "core/logger.h"

#include <QCoroTimer>

using namespace std::chrono_literals;
using namespace ServiceSupport;

namespace {

struct Session {
    QString token;
    QString userId;
};

// The session of a sign-in or sign-up reply: both the token and the user id
// must be texts before either is stored.
Session sessionOf(const QJsonObject &reply)
{
    const QString token = StrictJson::requireString(reply, QStringLiteral("token"));
    const QJsonObject user = StrictJson::requireObject(reply, QStringLiteral("user"));
    const QString userId = StrictJson::requireString(user, QStringLiteral("_id"));
    if (token.isEmpty() || userId.isEmpty())
        throw TypeError(QStringLiteral("the reply's session token or user id is empty"));
    return {token, userId};
}

// Writes the token, then the user id; when a write fails, both entries are
// removed again so that no half session stays behind.
QCoro::Task<> storeSession(SecureStore store, Session session)
{
    // co_await is not allowed inside a catch block, so the failure is carried out of it and the
    // clean-up runs afterwards.
    std::exception_ptr error;
    try {
        co_await store.write(QStringLiteral("token"), session.token);
        co_await store.write(QStringLiteral("userId"), session.userId);
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    // A token left alone would be enough for startSignedInServices to go ahead without a user id.
    // The entries of an earlier session go too, since both writes use the same names.
    try {
        co_await store.remove(QStringLiteral("token"));
        co_await store.remove(QStringLiteral("userId"));
    } catch (...) {
        DebugOutput::write(httpLog(), QStringLiteral("Error removing a partly stored session: ") +
                                          describeError(std::current_exception()));
    }
    std::rethrow_exception(error);
}

// Takes the store by value because the task may outlive the service it came from. Without a stored
// token it logs that and ends normally.
QCoro::Task<> startSignedInServices(SecureStore store)
{
    std::exception_ptr error;
    try {
        const std::optional<QString> token = co_await store.read(QStringLiteral("token"));
        if (!token) {
            DebugOutput::write(httpLog(),
                               QStringLiteral("No se puede iniciar servicio: token no encontrado"));
            co_return;
        }
        DebugOutput::write(httpLog(), QStringLiteral("Iniciando servicio con token disponible"));
        const std::shared_ptr<DesktopNotifications> notifications = SessionServices::desktopNotifications();
        // The channel starts after the notifications are ready; when their set-up throws, the
        // channel is not started at all. The local pointer keeps the object alive across the wait.
        co_await notifications->initialize();
        DebugOutput::write(httpLog(), QStringLiteral("Servicio configurado"));
        SessionServices::liveChannel()->start();
        DebugOutput::write(httpLog(), QStringLiteral("Servicio iniciado automáticamente con token"));
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    // Logged and dropped, so login and registerUser still give their reply when the services
    // cannot start.
    DebugOutput::write(httpLog(), QStringLiteral("Error al inicializar servicio: ") + describeError(error));
}

QVariantMap failureMap(const QString &errorKey, const QVariant &message)
{
    return {{errorKey, true}, {QStringLiteral("message"), message}};
}

const QString networkError = QStringLiteral("NETWORK_ERROR");

} // namespace

AuthService::AuthService(HttpClientOptions options)
    : m_client(options)
{
    m_client.addInterceptor(std::make_shared<HttpRequestLogger>());
}

QString AuthService::apiUrl() const
{
    return ApiAddress::baseUrl();
}

QCoro::Task<QVariantMap> AuthService::login(QString username, QString password) const
{
    // Copies held by the coroutine: after the first co_await the service, and with it m_store and
    // m_client, may be gone.
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    std::exception_ptr error;
    try {
        // The qualified name is needed because the new variable request already hides the function
        // of that name in its own initializer.
        HttpRequest request =
            ServiceSupport::request("POST", ApiAddress::api(QStringLiteral("/auth/sign-in")));
        request.json =
            QJsonObject{{QStringLiteral("username"), username}, {QStringLiteral("password"), password}};
        const HttpResponse response = co_await client.send(request);
        const QJsonObject reply = requireObject(response.data);
        // A reply without a token is handed over as it is, with nothing stored or started.
        if (!reply.contains(QStringLiteral("token")))
            co_return reply.toVariantMap();
        co_await storeSession(store, sessionOf(reply));
        co_await startSignedInServices(store);
        co_return reply.toVariantMap();
    } catch (...) {
        error = std::current_exception();
    }
    co_return failureMap(QStringLiteral("error"), serviceCode(error).value_or(networkError));
}

QCoro::Task<QVariantMap> AuthService::registerUser(RegisterModel model) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    std::exception_ptr error;
    try {
        HttpRequest request =
            ServiceSupport::request("POST", ApiAddress::api(QStringLiteral("/auth/sign-up")));
        request.setHeader("Content-Type", "application/json");
        request.json = model.toJson();
        const HttpResponse response = co_await client.send(request);
        const QJsonObject reply = requireObject(response.data);
        // Here "user" decides, not "token" as in login: a reply with a user but no usable token
        // fails in sessionOf and ends in the catch block.
        if (reply.contains(QStringLiteral("user"))) {
            co_await storeSession(store, sessionOf(reply));
            co_await QCoro::sleepFor(300ms);
            co_await startSignedInServices(store);
        }
        co_return reply.toVariantMap();
    } catch (...) {
        error = std::current_exception();
    }
    if (const auto code = serviceCode(error))
        co_return failureMap(QStringLiteral("error"), *code);
    co_return failureMap(QStringLiteral("Error"), networkError);
}

QCoro::Task<QVariantMap> AuthService::verifyUser(QString username, QString email) const
{
    const HttpClient client = m_client;
    std::exception_ptr error;
    try {
        // The address is built inside the try block, so a name of ".." that segment refuses gives
        // a failure map, not an exception. A name "a/b" travels as "a%2Fb" and stays one segment.
        const QUrl url =
            ApiAddress::api(QStringLiteral("/user/user-exists/") + ApiAddress::segment(username) +
                            QLatin1Char('/') + ApiAddress::segment(email));
        const HttpResponse response = co_await client.send(ServiceSupport::request("GET", url));
        const QJsonObject reply = requireObject(response.data);
        co_return reply.contains(QStringLiteral("error")) ? reply.toVariantMap() : QVariantMap();
    } catch (...) {
        error = std::current_exception();
    }
    co_return failureMap(QStringLiteral("Error"), serviceCode(error).value_or(networkError));
}

QCoro::Task<QVariantMap> AuthService::updatePassword(QJsonObject body, QString resetToken) const
{
    const HttpClient client = m_client;
    try {
        // Authorized by the reset token alone; the stored session is neither read nor changed.
        HttpRequest request = authorized("PATCH", ApiAddress::api(QStringLiteral("/auth/update-password")),
                                         QByteArrayLiteral("Bearer ") + resetToken.toUtf8());
        request.setHeader("Content-Type", "application/json");
        request.json = body;
        const HttpResponse response = co_await client.send(request);
        co_return requireObject(response.data).toVariantMap();
    } catch (...) {
        DebugOutput::write(httpLog(), describeError(std::current_exception()));
        throw;
    }
}

QCoro::Task<> AuthService::storeSessionOf(QJsonObject reply) const
{
    const SecureStore store = m_store;
    const Session session = sessionOf(reply);
    co_await storeSession(store, session);
}

QCoro::Task<> AuthService::initializeAndStartService() const
{
    // Not a coroutine itself: the store is copied into the task's parameter during this call, so
    // the task does not refer back to the service.
    return startSignedInServices(m_store);
}
