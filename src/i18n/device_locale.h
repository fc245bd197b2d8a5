#pragma once

#include <QObject>
#include <QStringList>

// The desktop's preferred languages and their changes. The list is read from the
// environment as gettext reads it: the entries of LANGUAGE (colon-separated)
// first, then the first set one of LC_ALL, LC_MESSAGES and LANG; "C" and "POSIX"
// name no language. Changes are noticed where Qt reports a locale change to the
// application (QEvent::LocaleChange), so an instance made before the application
// object exists does not notice them.
class DeviceLocale : public QObject {
    Q_OBJECT

public:
    explicit DeviceLocale(QObject *parent = nullptr);

    // Read afresh on every call.
    static QStringList preferredTags();

signals:
    // Emitted after a locale change event only when the list differs from the last one seen.
    void preferredTagsChanged(const QStringList &tags);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList m_lastSeen;
};
