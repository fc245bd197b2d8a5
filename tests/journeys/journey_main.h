#pragma once

#include "app/view_modules.h"
#include "journeys/journey.h"

#include <QApplication>
#include <QQuickStyle>
#include <QtTest>

// A journey's main: the application object the client makes, on the platform
// QUORVANE_QPA_PLATFORM names (xcb under Xvfb for screenshots; offscreen otherwise,
// with the screen Journey::useScreen sets up).
// `setUp` runs first, where the client's own main sets up what must
// precede the application object.
#define QUORVANE_JOURNEY_MAIN_WITH_SETUP(TestClass, setUp)                                                   \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        setUp;                                                                                               \
        if (qEnvironmentVariableIsSet("QUORVANE_QPA_PLATFORM"))                                              \
            qputenv("QT_QPA_PLATFORM", qgetenv("QUORVANE_QPA_PLATFORM"));                                    \
        Journey::useScreen();                                                                                \
        QApplication app(argc, argv);                                                                        \
        QApplication::setOrganizationName(QStringLiteral("Quorvane"));                                       \
        QApplication::setApplicationName(QStringLiteral("quorvane"));                                        \
        QApplication::setApplicationVersion(QStringLiteral("0.0.0-journey"));                                \
        QQuickStyle::setStyle(QStringLiteral("Material"));                                                   \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

#define QUORVANE_JOURNEY_MAIN(TestClass) QUORVANE_JOURNEY_MAIN_WITH_SETUP(TestClass, (void)0)
