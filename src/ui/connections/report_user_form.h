#pragma once

#include "api/reports_service.h"
#include "models/report.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The report being filled in on another user's page, and its send. The page
// owns it and its dialog shows it, so what was chosen and typed outlives the
// dialog: a page covered by another one closes its dialog, which opens again as
// it was once the page shows. Every report the person begins starts empty.
// The checks are the form's validators: the type and a readable image file are
// required, the description is required and at most 100 characters. A submit
// while one is being sent is ignored (Enter in the description included). A
// refusal by the service ends the report with an alert; a send that never got
// an answer keeps it with everything chosen and typed, and says so.
class ReportUserForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The reported user's id.
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY userIdChanged)
    // Whether the page shows.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    // A report is being filled in and the page shows: the dialog is open.
    Q_PROPERTY(bool dialogShown READ dialogShown NOTIFY dialogShownChanged)
    // What the dialog's fields show: a ReportType position or noType, and the description.
    Q_PROPERTY(int chosenType READ chosenType NOTIFY valuesChanged)
    Q_PROPERTY(QString description READ description NOTIFY valuesChanged)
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
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    bool dialogShown() const { return m_reporting && m_shown; }
    int chosenType() const { return m_type; }
    const QString &description() const { return m_description; }

    // A new report: every field empty, the dialog open.
    Q_INVOKABLE void begin();
    // The dialog closed. Closed by the person (a click outside, Escape), it ends
    // the report; closed because another page covers this one, it keeps it.
    Q_INVOKABLE void dialogClosed();
    // The description as typed: kept, and its message shown or cleared.
    Q_INVOKABLE void checkDescription(const QString &description);
    // The type as chosen: kept and checked.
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
    void shownChanged();
    void dialogShownChanged();
    void valuesChanged();
    // The report is done with, sent or refused by the service: close the dialog.
    void closeRequested();

private:
    // Whether another page has come over this one since the report began. The
    // router's top entry changes before the covered page hides and closes its
    // popups, so this holds whatever the order of those two.
    bool covered() const;
    void setReporting(bool reporting);
    void keepValues(int type, const QString &description);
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
    bool m_shown = true;
    bool m_reporting = false;
    int m_type = noType;
    QString m_description;
    // The router's top entry when the report began: this page's.
    quint64 m_entry = 0;
};
