#pragma once

#include "i18n/app_locale.h"

#include <QTest>

// Lets QCOMPARE print an AppLocale by its text form.
namespace QTest {
template <> inline char *toString(const AppLocale &locale)
{
    return qstrdup(appLocaleName(locale).toUtf8().constData());
}
} // namespace QTest
