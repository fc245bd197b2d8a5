/*
 * Validates the edit form's fields, reads its date text and sends the update, with the service
 * call and the notices injected as functions. Submitting converts the fields to an edit model and
 * starts a coroutine that awaits the updater and then reports success or failure. The session
 * number is taken before the wait, both in the default updater and in the form, so an answer that
 * arrives after a logout is neither stored nor announced.
 */
#include "ui/matches/dialog/match_edit_form.h"

#include "api/match_service.h"
#include "cache/records/match_converter.h"
#include "cache/repository_manager.h"
#include "core/debug_output.h"
#include "i18n/translation_provider.h"
#include "shell/session_lifetime.h"
#include "ui/components/form_validators.h"
#include "ui/components/handle_api_error_toast.h"
#include "ui/components/toasts.h"
#include "ui/components/view_log.h"

#include <QPointer>

namespace {

QCoro::Task<> updateOnService(QString id, EditMatchModel edit)
{
    const SessionLifetime &sessions = SessionLifetime::instance();
    // Remembered before the request, since afterwards the current number could already be that of
    // another session.
    const quint64 session = sessions.current();
    const MatchService service;
    const Match answer = co_await service.updateMatch(id, edit);
    // After a logout the answer belongs to the user who left, not to the cache.
    if (!sessions.isCurrent(session))
        co_return;
    const MatchCompanion record = matchToCompanion(answer);
    // Awaited so that the updater finishes after the cache write; the form's updated signal
    // therefore comes when the stored match is in place. An exception from the write takes the
    // form's failure path, although the service has accepted the edit.
    co_await RepositoryManager::instance().match.createOrUpdateMatch(record);
    DebugOutput::write(uiLog(), QStringLiteral("Match updated: ") + answer.id);
}

} // namespace

MatchEditForm::MatchEditForm(QObject *parent)
    : MatchEditForm(
          updateOnService,
          [] {
              Toasts::instance().show(
                  Toasts::Success,
                  TranslationProvider::instance().text(QStringLiteral("MATCH.MATCH_UPDATED")), 0, false);
          },
          [](const std::exception_ptr &error) { handleApiErrorToast(error); }, parent)
{
}

MatchEditForm::MatchEditForm(Updater updater, Success success, Failure failure, QObject *parent)
    : QObject(parent)
    , m_updater(std::move(updater))
    , m_success(std::move(success))
    , m_failure(std::move(failure))
{
}

void MatchEditForm::setMatchId(const QString &id)
{
    if (id == m_matchId)
        return;
    m_matchId = id;
    emit matchIdChanged();
}

QString MatchEditForm::titleError(const QString &title) const
{
    const FormValidators validators;
    const QString required = validators.required(title);
    // The required rule goes first, so a missing title reports that error and the length is
    // checked only once there is a title.
    return required.isEmpty() ? validators.maxLength(title, titleMaxLength) : required;
}

QString MatchEditForm::descriptionError(const QString &description) const
{
    return FormValidators().maxLength(description, descriptionMaxLength);
}

QString MatchEditForm::dateError(const QString &text) const
{
    return readDate(text)
               ? QString()
               : TranslationProvider::instance().text(QStringLiteral("FORM.VALIDATIONS.INVALID_DATE"));
}

QString MatchEditForm::dateText(const QDateTime &moment)
{
    // The format has no seconds, so a moment at 18:30:45 is shown as 18:30 and loses its seconds
    // if that text is submitted.
    return moment.isValid() ? moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

std::optional<Moment> MatchEditForm::readDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const QString &format :
         {QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd HH:mm:ss")}) {
        // The whole text must match the format: "2024-05-01 18:30:15" fails the first and passes
        // the second. Neither names a zone, so the result is local time, which the epoch
        // milliseconds turn into an absolute moment.
        const QDateTime local = QDateTime::fromString(trimmed, format);
        if (local.isValid())
            return Moment::fromMillisecondsSinceEpoch(local.toMSecsSinceEpoch());
    }
    // Texts such as "2024-05-01T18:30:00Z" match neither local format and are left to the general
    // parser.
    return Moment::parse(trimmed);
}

bool MatchEditForm::submit(const QString &title, const QString &description, const QString &date)
{
    if (m_loading)
        return false;
    const std::optional<Moment> moment = readDate(date);
    // A failed check returns without a message; the view gets the texts from the error methods.
    // The date must be present before it is dereferenced below.
    if (!titleError(title).isEmpty() || !descriptionError(description).isEmpty() || !moment)
        return false;
    EditMatchModel edit;
    edit.title = title;
    edit.description = description;
    edit.date = *moment;
    // Set before the coroutine starts, because that may run to its end at once and clear the flag
    // itself.
    setLoading(true);
    QCoro::connect(update(m_matchId, edit), this, [] {});
    return true;
}

QCoro::Task<> MatchEditForm::update(QString id, EditMatchModel edit)
{
    QPointer<MatchEditForm> self(this);
    const SessionLifetime &sessions = SessionLifetime::instance();
    const quint64 session = sessions.current();
    try {
        co_await m_updater(id, edit);
    } catch (...) {
        if (self) {
            // Loading ends whatever the session, so the form does not stay locked; the failure
            // notice and signal are held back after a logout.
            setLoading(false);
            if (sessions.isCurrent(session)) {
                m_failure(std::current_exception());
                emit failed();
            }
        }
        co_return;
    }
    if (!self)
        co_return;
    setLoading(false);
    // The default updater returns normally when the session has changed, so a normal return alone
    // does not mean that the match was stored.
    if (!sessions.isCurrent(session))
        co_return;
    m_success();
    emit updated();
}

void MatchEditForm::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}
