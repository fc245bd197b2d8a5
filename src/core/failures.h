#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <exception>
#include <optional>

// The failure types shared by every layer. Each carries a readable message;
// `what()` gives it as UTF-8 for code that only knows std::exception.
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString &message() const { return m_message; }
    // The text a caller shows or logs: the class name, a colon and the message.
    virtual QString toString() const;
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A value of the wrong JSON type, a missing required key, a mistyped column.
class TypeError : public Exception {
public:
    using Exception::Exception;
    QString toString() const override;
};

class ArgumentError : public Exception {
public:
    using Exception::Exception;
    QString toString() const override;
};

class StateError : public Exception {
public:
    using Exception::Exception;
    QString toString() const override;
};

class RangeError : public Exception {
public:
    using Exception::Exception;
    QString toString() const override;
};

class DatabaseError : public Exception {
public:
    using Exception::Exception;
    QString toString() const override;
};

class InvalidDataError : public Exception {
public:
    using Exception::Exception;
    QString toString() const override;
};

// A failure that is a map of values (the service's error shape passed on as is).
class MapError : public Exception {
public:
    explicit MapError(QVariantMap map);
    const QVariantMap &map() const { return m_map; }
    QString toString() const override;

private:
    QVariantMap m_map;
};

// A failed HTTP call: what went wrong, the request it belongs to and, for a
// bad response, the reply's status and decoded body.
class HttpFailure : public Exception {
public:
    enum class Kind {
        connectionTimeout,
        sendTimeout,
        receiveTimeout,
        badCertificate,
        badResponse,
        cancelled,
        connectionError,
        unknown,
    };

    struct Request {
        QString method;
        QUrl url;
    };

    HttpFailure(Kind kind, Request request, QString message, std::optional<int> status = std::nullopt,
                QVariant body = {});

    Kind kind() const { return m_kind; }
    const Request &request() const { return m_request; }
    std::optional<int> status() const { return m_status; }
    // The decoded reply body: a QVariantMap or QVariantList for JSON, a QString otherwise.
    const QVariant &body() const { return m_body; }
    bool hasReply() const { return m_status.has_value(); }
    HttpFailure withMessage(QString message) const;
    QString toString() const override;
    static QString kindName(Kind kind);

private:
    Kind m_kind;
    Request m_request;
    std::optional<int> m_status;
    QVariant m_body;
};
