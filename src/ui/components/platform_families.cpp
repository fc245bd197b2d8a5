/*
 * Turns the platform models into maps that QML can read. The rows come from the functions of
 * platforms_util; this code picks the function for a family, fixes the picker's order and nests
 * each family's children in its father's row.
 */
#include "ui/components/platform_families.h"

#include "models/platforms_util.h"

#include <QVariantMap>

#include <algorithm>
#include <functional>

namespace {

QVariantList rowsOf(const QList<PlatformIconModel> &rows)
{
    QVariantList list;
    for (const PlatformIconModel &row : rows) {
        // The name is optional in the model; a missing one becomes an empty string, so every row
        // carries the same keys.
        list << QVariantMap{{QStringLiteral("platformId"), row.platformId},
                            {QStringLiteral("asset"), row.asset},
                            {QStringLiteral("selected"), row.selected},
                            {QStringLiteral("size"), row.size},
                            {QStringLiteral("spacing"), row.spacing},
                            {QStringLiteral("name"), row.name.value_or(QString())},
                            {QStringLiteral("color"), row.color}};
    }
    return list;
}

PlatformIconModel fatherNamed(const QList<PlatformIconModel> &fathers, const QString &name)
{
    // A father without a name equals no string and is passed over.
    const auto found = std::find_if(fathers.cbegin(), fathers.cend(),
                                    [&name](const PlatformIconModel &father) { return father.name == name; });
    // The fallback takes the first element, so the list of fathers must not be empty.
    return found != fathers.cend() ? *found : fathers.constFirst();
}

} // namespace

PlatformFamilies *PlatformFamilies::create(QQmlEngine *, QJSEngine *)
{
    // Created without a parent: the QML engine takes ownership of the singleton it gets here.
    return new PlatformFamilies;
}

QVariantList PlatformFamilies::fathers() const
{
    return rowsOf(getFatherPlatforms());
}

QVariantList PlatformFamilies::children(int familyId, const QList<int> &ids) const
{
    // The ids pass through to the family's own function, which sets the selected flags; the cases
    // follow no numeric order.
    switch (familyId) {
    case 2:
        return rowsOf(getPlaystationChildren(ids));
    case 3:
        return rowsOf(getXboxChildren(ids));
    case 4:
        return rowsOf(getPcChildren(ids));
    case 1:
        return rowsOf(getNintendoChildren(ids));
    case 21:
        return rowsOf(getMobileChildren(ids));
    default:
        return {};
    }
}

QColor PlatformFamilies::color(int platformId) const
{
    return getPlatformColor(platformId);
}

QVariantList PlatformFamilies::pickerFamilies() const
{
    using ChildrenOf = std::function<QList<PlatformIconModel>(const QList<int> &)>;
    // The list fixes the order on screen. Each name must equal a father's name exactly, or that
    // family is shown with the first father's row.
    const QList<QPair<QString, ChildrenOf>> order{
        {QStringLiteral("PlayStation"), getPlaystationChildren},
        {QStringLiteral("Xbox"), getXboxChildren},
        {QStringLiteral("PC Gaming"), getPcChildren},
        {QStringLiteral("Nintendo"), getNintendoChildren},
        {QStringLiteral("Mobile"), getMobileChildren},
    };
    const QList<PlatformIconModel> fathers = getFatherPlatforms();
    QVariantList families;
    for (const auto &[name, childrenOf] : order) {
        // The father is wrapped in a list of one so that rowsOf() builds its map too; the single
        // row is then taken out again and extended with the children.
        QVariantMap family = rowsOf({fatherNamed(fathers, name)}).constFirst().toMap();
        family.insert(QStringLiteral("children"), rowsOf(childrenOf({})));
        families << family;
    }
    return families;
}

int PlatformFamilies::pickerColumns(qreal width) const
{
    // The bounds belong to the wider layout: 600 gives 3 columns, 599 and 400 give 2, 399 gives 1.
    if (width >= 600) {
        return 3;
    }
    return width >= 400 ? 2 : 1;
}
