#pragma once

#include "api/http_client.h"
#include "core/secure_store.h"
#include "models/report.h"

#include <QCoroTask>

// User reports and problem reports, each a multipart upload with the evidence
// picture in the file part "media". Failures pass on unchanged; an unreadable
// evidence file fails before any request is sent.
class ReportsService {
public:
    explicit ReportsService(HttpClientOptions options = {});

    QString baseUrl() const;

    QCoro::Task<Report> createReport(UploadReportBody body) const;
    QCoro::Task<BugReportResponse> createBugReport(CreateBugReportDto dto) const;

    const HttpClient &httpClient() const { return m_client; }

private:
    SecureStore m_store;
    HttpClient m_client;
};
