#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// A JSON object that keeps its keys in insertion order. QJsonObject sorts its
// keys, so records build their writer output in this form: the JSON text then
// lists the keys in the record's own order (payloads and log lines keep it),
// while Qt code still gets a plain QJsonObject. Adding a key twice keeps both
// members in the text; records never do.
class OrderedJsonObject {
public:
    OrderedJsonObject();
    OrderedJsonObject(const OrderedJsonObject &other);
    OrderedJsonObject(OrderedJsonObject &&other) noexcept;
    OrderedJsonObject &operator=(const OrderedJsonObject &other);
    OrderedJsonObject &operator=(OrderedJsonObject &&other) noexcept;
    ~OrderedJsonObject();

    OrderedJsonObject &add(const QString &key, const QJsonValue &value);
    OrderedJsonObject &add(const QString &key, const OrderedJsonObject &object);
    OrderedJsonObject &add(const QString &key, const QList<OrderedJsonObject> &objects);

    QStringList keys() const;
    QJsonObject toObject() const;
    // Compact JSON text, keys in insertion order, nested records included.
    QByteArray toJsonText() const;

private:
    struct Member;
    std::vector<Member> m_members;
};
