#include "ui/components/platform_families.h"

#include "models/platforms_util.h"

#include <QVariantMap>

namespace {

QVariantList rowsOf(const QList<PlatformIconModel> &rows)
{
    QVariantList list;
    for (const PlatformIconModel &row : rows) {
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

} // namespace

PlatformFamilies *PlatformFamilies::create(QQmlEngine *, QJSEngine *)
{
    return new PlatformFamilies;
}

QVariantList PlatformFamilies::fathers() const
{
    return rowsOf(getFatherPlatforms());
}

QVariantList PlatformFamilies::children(int familyId, const QList<int> &ids) const
{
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
