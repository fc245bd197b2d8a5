/*
 * Merges the portal's preference and the application palette into one dark-or-light answer and
 * signals when that answer flips. Portal values arrive by a read or a change signal and pass
 * through preferenceOf and adopt to publish; palette changes reach publish through an event
 * filter. publish compares against m_published, so a new preference with the same result stays
 * silent.
 */
#include "shell/desktop_color_scheme.h"

#include "core/debug_output.h"
#include "shell/shell_log.h"

#include <QCoroDBus>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Older portals wrap the value of Read in a second variant.
QVariant unwrapped(QVariant value)
{
    // A doubly wrapped 1 takes two rounds to become a plain 1. After four rounds the value is
    // returned as it is, and preferenceOf rejects it if it is still wrapped.
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

bool paletteIsDark()
{
    // Lightness runs from 0 to 255, so the middle divides: a window grey of 32 is dark, one of 240
    // is light.
    return QGuiApplication::palette().window().color().lightness() < 128;
}

} // namespace

// isDark reads m_preference, which is declared before m_published and so already holds none; the
// first published answer is therefore the palette's.
DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_published(isDark())
{
    if (qApp)
        qApp->installEventFilter(this);
}

void DesktopColorScheme::start()
{
    if (m_started)
        return;
    m_started = true;
    // Subscribed before the first read, so that a change made while the read is under way is
    // noticed.
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    m_firstRead = refresh();
}

QCoro::Task<> DesktopColorScheme::refresh()
{
    QPointer<DesktopColorScheme> self(this);
    const quint64 changesBefore = m_signalledChanges;
    auto request =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    request << appearanceGroup << colorSchemeKey;
    const QDBusMessage reply = co_await m_bus.asyncCall(request);
    // A signal that came during the wait is newer than this reply. With the count at 0 when asking
    // and 1 now, the reply is dropped.
    if (!self || m_signalledChanges != changesBefore)
        co_return;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        DebugOutput::write(
            shellLog(),
            QStringLiteral("DesktopColorScheme: no colour scheme from the desktop portal (%1: %2); "
                           "following the palette")
                .arg(reply.errorName(), reply.errorMessage()));
        adopt(Preference::none);
        co_return;
    }
    adopt(preferenceOf(reply.arguments().constFirst()));
}

bool DesktopColorScheme::isDark() const
{
    switch (m_preference) {
    case Preference::dark:
        return true;
    case Preference::light:
        return false;
    case Preference::none:
        break;
    }
    return paletteIsDark();
}

bool DesktopColorScheme::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application sees the events of its other objects too, hence the check of the
    // receiver.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        publish();
    return QObject::eventFilter(watched, event);
}

void DesktopColorScheme::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    // Counted even when the value turns out to be unusable, as it still outdates a pending read.
    ++m_signalledChanges;
    adopt(preferenceOf(value.variant()));
}

DesktopColorScheme::Preference DesktopColorScheme::preferenceOf(const QVariant &value)
{
    const QVariant inner = unwrapped(value);
    if (inner.metaType() == QMetaType::fromType<uint>()) {
        // 0, 1 and 2 match the enumerators; a 3, or a number of another type, is logged and
        // treated as no preference.
        const uint number = inner.toUInt();
        if (number <= static_cast<uint>(Preference::light))
            return static_cast<Preference>(number);
    }
    DebugOutput::write(
        shellLog(),
        QStringLiteral("DesktopColorScheme: unexpected colour scheme value from the desktop portal: ") +
            inner.toString() + QStringLiteral(" (") + QString::fromLatin1(inner.typeName()) +
            QStringLiteral("); following the palette"));
    return Preference::none;
}

void DesktopColorScheme::adopt(Preference preference)
{
    m_preference = preference;
    publish();
}

void DesktopColorScheme::publish()
{
    const bool dark = isDark();
    if (dark == m_published)
        return;
    m_published = dark;
    emit changed();
}
