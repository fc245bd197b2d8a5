#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The toasts standing in the window's toast overlay, newest last. Reachable from
// C++ outside the view tree through instance(); the overlay draws the model.
class Toasts : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // The height at the window's bottom that the toasts keep clear of: the
    // tallest claim of the bars shown there now, 0 without any.
    Q_PROPERTY(qreal bottomClearance READ bottomClearance NOTIFY bottomClearanceChanged)

public:
    // plain has no type; success and error carry their colour and icon.
    enum Kind { Plain, Success, Error };
    Q_ENUM(Kind)

    enum Roles {
        // The number show() returned, for dismiss().
        ToastIdRole = Qt::UserRole + 1,
        // Kind.
        KindRole,
        TextRole,
        // Whether the whole toast is drawn in its kind's colour.
        FilledRole,
        // The auto-close time; 0 stays until dismissed.
        DurationRole,
    };
    Q_ENUM(Roles)

    static Toasts &instance();
    // The QML singleton: the process-wide instance, owned by C++.
    static Toasts *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Adds a toast and returns its id; a positive `durationMs` closes it after that
    // time, 0 keeps it until dismiss().
    Q_INVOKABLE int show(Toasts::Kind kind, const QString &text, int durationMs = 0, bool filled = true);
    Q_INVOKABLE void dismiss(int toastId);
    Q_INVOKABLE void clear();

    // The error toast of a failed service call: the translated code found in
    // `error` (a service error map or a code), filled, closing after 4 seconds.
    Q_INVOKABLE int showApiError(const QVariant &error);

    static constexpr int apiErrorDurationMs = 4000;

    qreal bottomClearance() const { return m_bottomClearance; }
    // Keeps the toasts above the bottom `height` of the window while `owner`'s
    // claim stands; a new claim of the same owner replaces its last one.
    void claimBottomClearance(const QObject *owner, qreal height);
    void releaseBottomClearance(const QObject *owner);

signals:
    void countChanged();
    void bottomClearanceChanged();

private:
    // Private: Qt 6.4 builds a QML singleton with a public default constructor
    // itself instead of asking create(), which would give QML a second instance.
    explicit Toasts(QObject *parent = nullptr);

    struct Toast {
        int id;
        Kind kind;
        QString text;
        bool filled;
        int durationMs;
    };

    void updateBottomClearance();

    QList<Toast> m_toasts;
    int m_nextId = 1;
    QHash<const QObject *, qreal> m_clearanceClaims;
    qreal m_bottomClearance = 0;
};
