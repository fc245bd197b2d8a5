// The loader of the configuration asset ("KEY=value" lines, "#" comments,
// quoted values). Every text loads, unless an address that carries secrets
// asks for plain http or ws off loopback: that text is refused naming its key
// and leaves the loaded map as it was. Every key a text gives is a trimmed,
// non-empty name without "=", never a comment, and the map written back as
// quoted lines loads to the same map.

#include "core/configuration.h"
#include "core/failures.h"
#include "fuzz_check.h"

#include <QHash>

namespace {

QHash<QString, QString> loadedMap()
{
    const Configuration &configuration = Configuration::instance();
    QHash<QString, QString> map;
    for (const QString &key : configuration.keys())
        map.insert(key, configuration.value(key));
    return map;
}

QString writtenText(const QHash<QString, QString> &map)
{
    QString text;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        text += it.key() + QStringLiteral("=\"") + it.value() + QStringLiteral("\"\n");
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Configuration &configuration = Configuration::instance();
    const QHash<QString, QString> before = configuration.isLoaded() ? loadedMap() : QHash<QString, QString>();
    try {
        configuration.loadFromText(QString::fromUtf8(FuzzCheck::bytesOf(data, size)));
    } catch (const Exception &refusal) {
        FuzzCheck::require(refusal.message().startsWith(QStringLiteral("Configuration key \"")),
                           "a refused text names the key it refuses", refusal.message());
        FuzzCheck::require(!configuration.isLoaded() || loadedMap() == before,
                           "a refused text changes nothing", refusal.message());
        return 0;
    }
    FuzzCheck::require(configuration.isLoaded(), "a loaded text marks the configuration loaded");
    const QHash<QString, QString> map = loadedMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString &key = it.key();
        FuzzCheck::require(!key.isEmpty() && key == key.trimmed() && !key.contains(QLatin1Char('=')) &&
                               !key.startsWith(QLatin1Char('#')) && !key.contains(QLatin1Char('\n')),
                           "a key is a trimmed name", key);
        FuzzCheck::require(!it.value().contains(QLatin1Char('\n')), "a value is one line", it.value());
    }
    configuration.loadFromText(writtenText(map));
    FuzzCheck::require(loadedMap() == map, "the map written as quoted lines loads back equal",
                       writtenText(map));
    return 0;
}
