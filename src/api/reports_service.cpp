/*
 * Sends a report or a bug report as one multipart POST and reads the JSON object that answers it.
 * Both calls take the same path: the stored token becomes the Authorization header, the text
 * fields and then the picture go into a form, and the reply must be an object before the model
 * reads it. Nothing is caught here, so a failure of any step reaches the awaiting caller.
 */
#include "api/reports_service.h"

#include "api/api_address.h"
#include "api/http_request_logger.h"
#include "api/service_support.h"

using namespace ServiceSupport;

namespace {

MultipartForm formOf(const FormTextFields &fields)
{
    MultipartForm form;
    for (const auto &[name, value] : fields)
        form.addField(name, value);
    return form;
}

} // namespace

ReportsService::ReportsService(HttpClientOptions options)
    : m_client(options)
{
    m_client.addInterceptor(std::make_shared<HttpRequestLogger>());
}

QString ReportsService::baseUrl() const
{
    return ApiAddress::baseUrl();
}

QCoro::Task<Report> ReportsService::createReport(UploadReportBody body) const
{
    // The copies live in the coroutine's frame, so the code after a suspension never touches
    // `this` and the service may be destroyed meanwhile.
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    const QByteArray authorization = co_await bearer(store);
    MultipartForm form = formOf(body.formTextFields());
    form.addFileFromPath(QStringLiteral("media"), body.filePath);
    HttpRequest request =
        authorized("POST", ApiAddress::api(QStringLiteral("/reports/create")), authorization);
    request.form = form;
    const HttpResponse response = co_await client.send(request);
    co_return Report::fromJson(requireObject(response.data));
}

QCoro::Task<BugReportResponse> ReportsService::createBugReport(CreateBugReportDto dto) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    const QByteArray authorization = co_await bearer(store);
    MultipartForm form = formOf(dto.formTextFields());
    // The picture is already in memory here, with its name beside it, whereas createReport passes
    // a path.
    form.addFile(QStringLiteral("media"), dto.media.fileName, dto.media.content);
    HttpRequest request =
        authorized("POST", ApiAddress::api(QStringLiteral("/reports/create-bug-report")), authorization);
    request.form = form;
    const HttpResponse response = co_await client.send(request);
    co_return BugReportResponse::fromJson(requireObject(response.data));
}
