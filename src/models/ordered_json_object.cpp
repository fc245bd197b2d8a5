/*
 * Holds JSON members in a plain list, in the order they were added, and gives them out in two
 * forms. The add calls append a value, a nested record or a list of records and return the object,
 * so calls can be chained. toObject builds a QJsonObject, which gives up the order, while
 * toJsonText writes the text by hand to keep it. Both walk the same list and call themselves for
 * nested records, so a new kind of member needs a case in each.
 */
#include "models/ordered_json_object.h"

#include <QJsonArray>
#include <QJsonDocument>

// The header only declares this type, since a member holds a list of the very class it belongs to.
// The kind tells which of the two storage fields counts; the other one stays empty.
struct OrderedJsonObject::Member {
    enum class Kind { value, object, objectList };
    QString key;
    Kind kind = Kind::value;
    QJsonValue value;
    // The nested record for Kind::object, the records of the list for Kind::objectList.
    std::vector<OrderedJsonObject> objects;
};

// These are defaulted here and not in the header because copying or destroying the member list
// needs the full Member type, which is known only from this point on.
OrderedJsonObject::OrderedJsonObject() = default;
OrderedJsonObject::OrderedJsonObject(const OrderedJsonObject &other) = default;
OrderedJsonObject::OrderedJsonObject(OrderedJsonObject &&other) noexcept = default;
OrderedJsonObject &OrderedJsonObject::operator=(const OrderedJsonObject &other) = default;
OrderedJsonObject &OrderedJsonObject::operator=(OrderedJsonObject &&other) noexcept = default;
OrderedJsonObject::~OrderedJsonObject() = default;

OrderedJsonObject &OrderedJsonObject::add(const QString &key, const QJsonValue &value)
{
    // The braces fill key, kind, value and objects in that order. No search for an equal key is
    // made.
    m_members.push_back({key, Member::Kind::value, value, {}});
    return *this;
}

OrderedJsonObject &OrderedJsonObject::add(const QString &key, const OrderedJsonObject &object)
{
    // The record is copied into a list of exactly one item, which is what lets the readers below
    // call front() without a check. Later changes to the caller's record don't show here.
    m_members.push_back({key, Member::Kind::object, {}, {object}});
    return *this;
}

OrderedJsonObject &OrderedJsonObject::add(const QString &key, const QList<OrderedJsonObject> &objects)
{
    // An empty list is kept as a member and comes out as [].
    m_members.push_back({key, Member::Kind::objectList, {}, {objects.cbegin(), objects.cend()}});
    return *this;
}

QStringList OrderedJsonObject::keys() const
{
    QStringList keys;
    for (const Member &member : m_members)
        keys.append(member.key);
    return keys;
}

QJsonObject OrderedJsonObject::toObject() const
{
    QJsonObject object;
    for (const Member &member : m_members) {
        switch (member.kind) {
        case Member::Kind::value:
            // insert replaces an earlier value, so of a key added twice only the last value is
            // left here.
            object.insert(member.key, member.value);
            break;
        case Member::Kind::object:
            object.insert(member.key, member.objects.front().toObject());
            break;
        case Member::Kind::objectList: {
            QJsonArray array;
            for (const OrderedJsonObject &item : member.objects)
                array.append(item.toObject());
            object.insert(member.key, array);
            break;
        }
        }
    }
    return object;
}

namespace {

// Qt writes no bare scalars, so a value is written as a one-item list whose
// brackets are then dropped.
QByteArray valueText(const QJsonValue &value)
{
    // The text "a" becomes ["a"], five bytes long, and the middle three, quotes included, are
    // returned.
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

QByteArray keyText(const QString &key)
{
    // Written as a JSON string value, the key gets its quotes and escapes from Qt.
    return valueText(QJsonValue(key));
}

} // namespace

QByteArray OrderedJsonObject::toJsonText() const
{
    QByteArray text = "{";
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        const Member &member = m_members[i];
        // The comma goes before each member but the first, so an empty object gives {} and no
        // comma is left at the end.
        if (i > 0)
            text += ',';
        text += keyText(member.key) + ':';
        switch (member.kind) {
        case Member::Kind::value:
            text += valueText(member.value);
            break;
        case Member::Kind::object:
            text += member.objects.front().toJsonText();
            break;
        case Member::Kind::objectList: {
            text += '[';
            for (std::size_t j = 0; j < member.objects.size(); ++j) {
                if (j > 0)
                    text += ',';
                text += member.objects[j].toJsonText();
            }
            text += ']';
            break;
        }
        }
    }
    return text + '}';
}
