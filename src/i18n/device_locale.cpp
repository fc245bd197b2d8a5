/*
 * Builds the preferred list from environment variables and watches the application's events for
 * locale changes. Each such event triggers a fresh read, which is compared with the list
 * remembered since construction.
 */
#include "i18n/device_locale.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

bool namesALanguage(const QString &value)
{
    // Strips the code set and modifier for the test only, so "C.UTF-8" is rejected as "C" while
    // accepted entries keep their full text.
    const QString name = value.section(u'.', 0, 0).section(u'@', 0, 0);
    return !name.isEmpty() && name != u"C" && name != u"POSIX";
}

} // namespace

DeviceLocale::DeviceLocale(QObject *parent)
    : QObject(parent)
    , m_lastSeen(preferredTags())
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

QStringList DeviceLocale::preferredTags()
{
    QStringList tags;
    const QStringList languages = qEnvironmentVariable("LANGUAGE").split(u':', Qt::SkipEmptyParts);
    for (const QString &language : languages) {
        if (namesALanguage(language) && !tags.contains(language))
            tags.append(language);
    }
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (value.isEmpty())
            continue;
        if (namesALanguage(value) && !tags.contains(value))
            tags.append(value);
        // The first non-empty variable ends the search even if it names no language: LC_ALL=C
        // hides LANG=es_ES.
        break;
    }
    return tags;
}

bool DeviceLocale::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LocaleChange) {
        QStringList tags = preferredTags();
        if (tags != m_lastSeen) {
            // Stored before the signal, so a repeated event with the same list stays silent.
            m_lastSeen = std::move(tags);
            emit preferredTagsChanged(m_lastSeen);
        }
    }
    return QObject::eventFilter(watched, event);
}
