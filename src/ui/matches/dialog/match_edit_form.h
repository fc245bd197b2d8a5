#pragma once

#include "core/moment.h"
#include "models/match_requests.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <optional>

// The owner's edit form of a match: the field checks, the date the field's
// text names, and the update (the service's answer stored in the cache). While
// an update runs a second submit does nothing, from the button or from Enter.
class MatchEditForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString matchId READ matchId WRITE setMatchId NOTIFY matchIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    static constexpr int titleMaxLength = 20;
    static constexpr int descriptionMaxLength = 100;

    // Sends the edit and stores the answered match.
    using Updater = std::function<QCoro::Task<>(QString, EditMatchModel)>;
    using Success = std::function<void()>;
    using Failure = std::function<void(const std::exception_ptr &)>;

    explicit MatchEditForm(QObject *parent = nullptr);
    MatchEditForm(Updater updater, Success success, Failure failure, QObject *parent);

    QString matchId() const { return m_matchId; }
    void setMatchId(const QString &id);
    bool loading() const { return m_loading; }

    Q_INVOKABLE QString titleError(const QString &title) const;
    Q_INVOKABLE QString descriptionError(const QString &description) const;
    // "FORM.VALIDATIONS.INVALID_DATE" for an empty or unreadable date.
    Q_INVOKABLE QString dateError(const QString &text) const;
    // The field's text of a moment: local "yyyy-MM-dd HH:mm".
    Q_INVOKABLE static QString dateText(const QDateTime &moment);
    // The moment a field's text names: local "yyyy-MM-dd HH:mm" (seconds
    // allowed), or an ISO-8601 text with its own zone; none when unreadable.
    static std::optional<Moment> readDate(const QString &text);

    // Starts the update; false (nothing sent) while one runs or when a field fails.
    Q_INVOKABLE bool submit(const QString &title, const QString &description, const QString &date);

signals:
    void matchIdChanged();
    void loadingChanged();
    // The answer is stored: the dialog closes.
    void updated();
    void failed();

private:
    QCoro::Task<> update(QString id, EditMatchModel edit);
    void setLoading(bool loading);

    Updater m_updater;
    Success m_success;
    Failure m_failure;
    QString m_matchId;
    bool m_loading = false;
};
