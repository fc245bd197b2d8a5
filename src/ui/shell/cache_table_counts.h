#pragma once

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The row count of every table of the local cache, read once per refresh, for
// the developer's cache page of debug builds. Read only.
class CacheTableCounts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // One map per table: "name" and "rows", in the schema's order; after a failure, the tables read before
    // it.
    Q_PROPERTY(QVariantList tables READ tables NOTIFY tablesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString failure READ failure NOTIFY tablesChanged)

public:
    using QObject::QObject;

    const QVariantList &tables() const { return m_tables; }
    bool loading() const { return m_loading; }
    const QString &failure() const { return m_failure; }

    // A refresh while one runs is ignored.
    Q_INVOKABLE void refresh();

signals:
    void tablesChanged();
    void loadingChanged();

private:
    QCoro::Task<> load();
    void setLoading(bool loading);

    QVariantList m_tables;
    bool m_loading = false;
    QString m_failure;
};
