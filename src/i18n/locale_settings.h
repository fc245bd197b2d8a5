#pragma once

#include "i18n/app_locale.h"
#include "i18n/app_locale_utils.h"

#include <QCoroTask>
#include <QObject>
#include <map>
#include <memory>
#include <set>
#include <vector>

class DeviceLocale;
class Translations;

// The current language of the process and the trees built so far. Only the
// English tree exists at creation; another language's tree is built on its first
// selection and kept. Everything runs on the UI thread.
class LocaleSettings : public QObject {
    Q_OBJECT

public:
    explicit LocaleSettings(QObject *parent = nullptr);
    ~LocaleSettings() override;

    // The process-wide instance, created on first use.
    static LocaleSettings &instance();

    AppLocale currentLocale() const { return m_current; }
    // The tree of the current language; English while that tree is still loading.
    const Translations &currentTranslations() const;
    const AppLocaleUtils &utils() const { return AppLocaleUtils::instance(); }
    bool followsDeviceLocale() const { return m_followDevice; }

    // Selects the language matching the desktop's preferred locale and follows
    // the desktop's changes from then on; completes with the chosen language.
    QCoro::Task<AppLocale> useDeviceLocale();
    // Selects the language and stops following the desktop; completes with it.
    QCoro::Task<AppLocale> setLocale(AppLocale locale);

signals:
    // The locale stream: the new language, whenever a completed selection changes
    // it. Selecting the current language again emits nothing.
    void localeChanged(AppLocale locale);
    // The tree behind currentTranslations() is another one: the language changed,
    // or the tree of the current language finished loading.
    void translationsChanged();

private:
    QCoro::Task<AppLocale> select(AppLocale locale, bool follow);
    void followDevice(const QStringList &preferredTags);
    void publishTranslations();

    std::map<AppLocale, std::unique_ptr<Translations>> m_trees;
    std::set<AppLocale> m_loading;
    AppLocale m_current = AppLocale::en;
    bool m_followDevice = false;
    // Counts selections so that one finishing its load late cannot undo a newer one.
    quint64 m_selections = 0;
    const Translations *m_published = nullptr;
    DeviceLocale *m_device;
    // Selections started by device following, kept until they end.
    std::vector<QCoro::Task<AppLocale>> m_following;
};

// The global accessor: the current translations of LocaleSettings::instance().
const Translations &t();
