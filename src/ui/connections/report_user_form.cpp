/*
 * Drives a user report from its first field to the service's answer. begin() clears the fields and
 * opens the dialog, the check functions and chooseMedia() keep each input together with its
 * message, and submit() checks everything again before send() uploads it. Whether the dialog is
 * open is not stored: it follows from a report being in progress while the page shows, so
 * setShown() and setReporting() both announce it. Setters compare before they emit, so repeating a
 * value causes no signal.
 */
#include "ui/connections/report_user_form.h"

#include "core/failures.h"
#include "core/logger.h"
#include "i18n/translation_provider.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "ui/components/alerts.h"
#include "ui/components/file_dialog_support.h"
#include "ui/components/form_validators.h"
#include "ui/components/view_log.h"

#include <QFileInfo>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QString requiredText()
{
    return TranslationProvider::instance().text(u"FORM.VALIDATIONS.REQUIRED"_s);
}

// Only the two listed types pass. noType (-1) and any other number get the required message, which
// keeps submit() from sending a number that is no accepted ReportType.
QString typeCheck(int type)
{
    return type == static_cast<int>(ReportType::spam) || type == static_cast<int>(ReportType::childAbuse)
               ? QString()
               : requiredText();
}

// The required message wins over the length message, so a field never shows both.
QString descriptionCheck(const QString &description)
{
    const FormValidators validators;
    const QString required = validators.required(description);
    return required.isEmpty() ? validators.maxLength(description, ReportUserForm::descriptionLimit)
                              : required;
}

// A file that cannot be read would fail the upload before it starts.
QString mediaCheck(const QString &path)
{
    if (path.isEmpty())
        return requiredText();
    const QFileInfo file(path);
    return file.isFile() && file.isReadable()
               ? QString()
               : TranslationProvider::instance().text(u"ERRORS.SERVER.IMAGE_DATA"_s);
}

} // namespace

ReportUserForm::ReportUserForm(QObject *parent)
    : QObject(parent)
{
}

void ReportUserForm::setUserId(const QString &userId)
{
    if (userId == m_userId)
        return;
    m_userId = userId;
    emit userIdChanged();
}

QString ReportUserForm::localPathOf(const QVariant &media)
{
    if (media.typeId() == QMetaType::QUrl)
        return media.toUrl().toLocalFile();
    const QString text = media.toString();
    return text.startsWith(u"file:"_s) ? QUrl(text).toLocalFile() : text;
}

void ReportUserForm::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
    // dialogShown() needs both flags, so a change of m_shown alters it only while a report is in
    // progress.
    if (m_reporting)
        emit dialogShownChanged();
}

void ReportUserForm::begin()
{
    const Router *router = ServiceLocator::instance().find<Router>();
    // Remembered so that covered() can later tell this page's entry from one opened above it; 0
    // stands in when there is no router.
    m_entry = router ? router->entryId() : 0;
    keepValues(noType, QString());
    m_mediaPath.clear();
    emit mediaChanged();
    setErrors(QString(), QString(), QString());
    setSendError(QString());
    // Comes last, so the dialog opens on fields and messages that are already cleared.
    setReporting(true);
}

// Keeping the report when covered leaves m_reporting set, and that is what reopens the dialog once
// setShown(true) arrives.
void ReportUserForm::dialogClosed()
{
    if (!covered())
        setReporting(false);
}

bool ReportUserForm::covered() const
{
    const Router *router = ServiceLocator::instance().find<Router>();
    return !m_shown || (router && router->entryId() != m_entry);
}

void ReportUserForm::setReporting(bool reporting)
{
    if (reporting == m_reporting)
        return;
    // Taken before the flag changes: on a hidden page dialogShown() is false both before and
    // after, and no signal must go out.
    const bool wasShown = dialogShown();
    m_reporting = reporting;
    if (dialogShown() != wasShown)
        emit dialogShownChanged();
}

// Type and description share one signal, so both are stored before it is emitted.
void ReportUserForm::keepValues(int type, const QString &description)
{
    if (type == m_type && description == m_description)
        return;
    m_type = type;
    m_description = description;
    emit valuesChanged();
}

void ReportUserForm::checkDescription(const QString &description)
{
    keepValues(m_type, description);
    // The other two messages are passed back unchanged, so typing here neither clears nor raises
    // an error on a field the person has not touched.
    setErrors(m_typeError, descriptionCheck(description), m_mediaError);
}

void ReportUserForm::checkType(int type)
{
    keepValues(type, m_description);
    setErrors(typeCheck(type), m_descriptionError, m_mediaError);
}

QString ReportUserForm::mediaName() const
{
    return QFileInfo(m_mediaPath).fileName();
}

bool ReportUserForm::canChooseMedia()
{
    const QString problem = FileDialogSupport::problem(qmlEngine(this));
    if (problem.isEmpty())
        return true;
    Logger(uiLog(), u"ReportUserDialog"_s).warning(u"The file dialog cannot open: "_s + problem);
    setErrors(m_typeError, m_descriptionError,
              TranslationProvider::instance().text(u"ERRORS.LOCAL.FILE_DIALOG"_s));
    return false;
}

void ReportUserForm::chooseMedia(const QVariant &media)
{
    // The path is kept even when the check fails: mediaName() still shows the chosen file, and
    // submit() is stopped by the same check.
    m_mediaPath = localPathOf(media);
    emit mediaChanged();
    setErrors(m_typeError, m_descriptionError, mediaCheck(m_mediaPath));
}

void ReportUserForm::submit(int type, const QString &description)
{
    if (m_sending)
        return;
    keepValues(type, description);
    setSending(true);
    setSendError(QString());
    if (!validate(type, description)) {
        setSending(false);
        return;
    }
    // send() deals with success and failure itself, which leaves the continuation empty.
    QCoro::connect(send(UploadReportBody{static_cast<ReportType>(type), m_userId, description, m_mediaPath}),
                   this, [] {});
}

// The file is checked again here because it may have been removed or become unreadable since it
// was chosen.
bool ReportUserForm::validate(int type, const QString &description)
{
    setErrors(typeCheck(type), descriptionCheck(description), mediaCheck(m_mediaPath));
    return m_typeError.isEmpty() && m_descriptionError.isEmpty() && m_mediaError.isEmpty();
}

// The body is taken by value so that it lives in the coroutine's frame; a reference could dangle
// once the caller has returned.
QCoro::Task<> ReportUserForm::send(UploadReportBody body)
{
    // The page may destroy the form while the request runs. After the await, members may be
    // touched only once this pointer is found to be set.
    QPointer<ReportUserForm> self(this);
    try {
        co_await m_service.createReport(body);
        if (!self)
            co_return;
        Alerts::instance().showSuccesfulAlert(TranslationProvider::instance().text(u"REPORTS.CREATED"_s));
        emit closeRequested();
        // Needed besides the signal: if another page covers this one, dialogClosed() keeps the
        // report, and it would reopen after it was sent. When dialogClosed() has already ended it,
        // this call does nothing.
        setReporting(false);
    } catch (const HttpFailure &failure) {
        if (!self)
            co_return;
        if (failure.hasReply()) {
            // A reply whose body is no JSON object carries no code: the alert then
            // shows the generic unknown-error text.
            Alerts::instance().showErrorServerAlert(failure.body().toMap());
            emit closeRequested();
            setReporting(false);
        } else {
            Logger(uiLog(), u"ReportUserDialog"_s).handle(std::current_exception());
            // No closeRequested here: the dialog stays open with its fields, and the person can
            // submit again once sending is cleared below.
            self->setSendError(u"REPORTS.NOT_SENT"_s);
        }
    } catch (...) {
        if (!self)
            co_return;
        // Anything but a refused request leaves the dialog open as it is.
        Logger(uiLog(), u"ReportUserDialog"_s).handle(std::current_exception());
        self->setSendError(u"REPORTS.ERROR"_s);
    }
    if (self)
        setSending(false);
}

void ReportUserForm::setSending(bool sending)
{
    if (sending == m_sending)
        return;
    m_sending = sending;
    emit sendingChanged();
}

// Takes a translation key and stores the translated text; an empty key clears the message without
// a lookup.
void ReportUserForm::setSendError(const QString &key)
{
    const QString text = key.isEmpty() ? QString() : TranslationProvider::instance().text(key);
    if (text == m_sendError)
        return;
    m_sendError = text;
    emit sendErrorChanged();
}

// All three messages are stored before the single signal, so a handler never sees a mix of old and
// new ones.
void ReportUserForm::setErrors(QString type, QString description, QString media)
{
    if (type == m_typeError && description == m_descriptionError && media == m_mediaError)
        return;
    m_typeError = std::move(type);
    m_descriptionError = std::move(description);
    m_mediaError = std::move(media);
    emit errorsChanged();
}
