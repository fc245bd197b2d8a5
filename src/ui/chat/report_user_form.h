#pragma once

#include "api/reports_service.h"
#include "models/report.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The report dialog's form and its send. It lives as long as the dialog is on
// screen, so a reply that comes after the dialog went shows nothing. The checks
// are the form's validators: the type and a readable image file are required,
// the description is required and at most 100 characters. A submit while one is
// being sent is ignored (Enter in the description included). A refusal by the
// service closes the dialog with an alert; a send that never got an answer
// keeps it open with everything chosen and typed, and says so.
class ReportUserForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The reported user's id.
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY userIdChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(QString typeError READ typeError NOTIFY errorsChanged)
    Q_PROPERTY(QString descriptionError READ descriptionError NOTIFY errorsChanged)
    Q_PROPERTY(QString mediaError READ mediaError NOTIFY errorsChanged)
    // The chosen evidence file's name, empty while none is chosen.
    Q_PROPERTY(QString mediaName READ mediaName NOTIFY mediaChanged)
    // Why the last send failed while the dialog stays open; empty otherwise.
    Q_PROPERTY(QString sendError READ sendError NOTIFY sendErrorChanged)

public:
    static constexpr int descriptionLimit = 100;
    // The drop-down's value while nothing is chosen.
    static constexpr int noType = -1;

    explicit ReportUserForm(QObject *parent = nullptr);

    const QString &userId() const { return m_userId; }
    void setUserId(const QString &userId);
    bool sending() const { return m_sending; }
    const QString &typeError() const { return m_typeError; }
    const QString &descriptionError() const { return m_descriptionError; }
    const QString &mediaError() const { return m_mediaError; }
    QString mediaName() const;
    const QString &sendError() const { return m_sendError; }

    // The description as typed: shows or clears its message.
    Q_INVOKABLE void checkDescription(const QString &description);
    Q_INVOKABLE void checkType(int type);
    // True when the evidence file dialog can open in this form's engine; else
    // the media field says so and the cause goes to the log.
    Q_INVOKABLE bool canChooseMedia();
    // Takes the evidence file: a file address (as the file dialog gives it) or a local path.
    Q_INVOKABLE void chooseMedia(const QVariant &media);
    // `type` is a ReportType position, or noType.
    Q_INVOKABLE void submit(int type, const QString &description);

    static QString localPathOf(const QVariant &media);

signals:
    void userIdChanged();
    void sendingChanged();
    void errorsChanged();
    void mediaChanged();
    void sendErrorChanged();
    // The report is done with, sent or refused by the service: close the dialog.
    void closeRequested();

private:
    // True when all three pass; shows every field's message.
    bool validate(int type, const QString &description);
    QCoro::Task<> send(UploadReportBody body);
    void setSending(bool sending);
    void setErrors(QString type, QString description, QString media);
    void setSendError(const QString &key);

    ReportsService m_service;
    QString m_userId;
    bool m_sending = false;
    QString m_typeError;
    QString m_descriptionError;
    QString m_mediaError;
    QString m_mediaPath;
    QString m_sendError;
};
