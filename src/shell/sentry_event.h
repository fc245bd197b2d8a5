#pragma once

#include "shell/breadcrumb.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <exception>

// One exception report as the ingestion endpoint takes it.
struct SentryEvent {
    // 32 lowercase hexadecimal digits.
    QString eventId = newEventId();
    QDateTime timestamp = QDateTime::currentDateTimeUtc();
    QString level = QStringLiteral("error");
    QString logger;
    // "quorvane@<version>".
    QString release;
    QString exceptionType;
    QString exceptionValue;
    // How the error was caught ("logger", "uncaught", "terminate", ...) and
    // whether the program handled it.
    QString mechanism = QStringLiteral("generic");
    bool handled = true;
    QList<Breadcrumb> breadcrumbs;
    QVariantMap tags;
    QJsonObject contexts;

    static QString newEventId();
    QJsonObject toJson() const;
    // The type (the class name) and the text of a held error. A held value that
    // is not a std::exception gives its type name and a fixed text.
    void setException(const std::exception_ptr &error);
};
