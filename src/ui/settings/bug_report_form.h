#pragma once

#include "api/reports_service.h"
#include "core/logger.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The problem-report form's logic: the chosen screenshot and one report at a
// time. submit() with no screenshot shows the "required" toast and sends
// nothing; while a report is being sent, submit() does nothing. Success shows
// the "created" toast and emits sent() (the page leaves); any failure goes to
// the form's logger and shows the "error" toast, and the form keeps its values.
class BugReportForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A local path; empty while none is chosen.
    Q_PROPERTY(QString imagePath READ imagePath NOTIFY imagePathChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)

public:
    explicit BugReportForm(QObject *parent = nullptr);

    QString imagePath() const { return m_imagePath; }
    bool sending() const { return m_sending; }

    // The picker's file; replaces an earlier choice.
    Q_INVOKABLE void chooseImage(const QUrl &file);
    // `type` is the BugReportType's position; the description was validated by the form.
    Q_INVOKABLE void submit(int type, const QString &description);

    static constexpr int toastMs = 2000;
    // Larger screenshots are refused before anything is sent.
    static constexpr qint64 maximumImageBytes = 20 * 1024 * 1024;

signals:
    void imagePathChanged();
    void sendingChanged();
    void sent();

private:
    static QCoro::Task<> send(QPointer<BugReportForm> self, CreateBugReportDto report);
    void setSending(bool sending);
    void fail(std::exception_ptr error);

    ReportsService m_service;
    Logger m_logger;
    QString m_imagePath;
    bool m_sending = false;
};
