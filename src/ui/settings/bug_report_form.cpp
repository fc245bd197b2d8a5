/*
 * Checks a report, reads its screenshot into memory and sends it from a coroutine that can outlive
 * the form. The sending flag goes up before the file is read and comes down after a read error or
 * the reply, so at most one report is under way. Read errors and request errors both end in
 * fail().
 */
#include "ui/settings/bug_report_form.h"

#include "core/failures.h"
#include "i18n/translation_provider.h"
#include "ui/components/toasts.h"
#include "ui/components/view_log.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

UploadFile readImage(const QString &path)
{
    QFile file(path);
    // Checked before opening, so an oversized file is not loaded; exactly 20971520 bytes still
    // pass.
    if (file.size() > BugReportForm::maximumImageBytes)
        throw Exception(QStringLiteral("The screenshot is larger than 20 MB"));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The screenshot cannot be read: ") + file.errorString());
    return {QFileInfo(path).fileName(), file.readAll()};
}

} // namespace

BugReportForm::BugReportForm(QObject *parent)
    : QObject(parent)
    , m_logger(uiLog(), QStringLiteral("bug report form"))
{
}

void BugReportForm::chooseImage(const QUrl &file)
{
    const QString path = file.toLocalFile();
    // A URL that is not a local file gives an empty path, and the earlier choice stays.
    if (path.isEmpty() || path == m_imagePath)
        return;
    m_imagePath = path;
    emit imagePathChanged();
}

void BugReportForm::submit(int type, const QString &description)
{
    if (m_sending)
        return;
    if (m_imagePath.isEmpty()) {
        Toasts::instance().show(
            Toasts::Error,
            TranslationProvider::instance().text(QStringLiteral("FORM.VALIDATIONS.REQUIRED_FIELD")), toastMs);
        return;
    }
    setSending(true);
    try {
        // The type is clamped, so 5 becomes 1 and -3 becomes 0. readImage() runs before send() is
        // entered, so its exceptions land in the catch below.
        send(this,
             CreateBugReportDto{BugReportType(std::clamp(type, 0, 1)), description, readImage(m_imagePath)});
    } catch (...) {
        fail(std::current_exception());
        setSending(false);
    }
}

void BugReportForm::setSending(bool sending)
{
    if (m_sending == sending)
        return;
    m_sending = sending;
    emit sendingChanged();
}

void BugReportForm::fail(std::exception_ptr error)
{
    m_logger.handle(error);
    Toasts::instance().show(Toasts::Error,
                            TranslationProvider::instance().text(QStringLiteral("REPORTS.ERROR")), toastMs);
}

QCoro::Task<> BugReportForm::send(QPointer<BugReportForm> self, CreateBugReportDto report)
{
    // Copied before the wait, after which the form may be gone.
    const ReportsService service = self->m_service;
    std::exception_ptr failure;
    try {
        co_await service.createBugReport(report);
    } catch (...) {
        failure = std::current_exception();
    }
    // Without the form there is neither a toast nor a signal, even if the report arrived.
    if (!self)
        co_return;
    self->setSending(false);
    if (failure) {
        self->fail(failure);
        co_return;
    }
    Toasts::instance().show(Toasts::Success,
                            TranslationProvider::instance().text(QStringLiteral("REPORTS.CREATED")), toastMs);
    emit self->sent();
}
