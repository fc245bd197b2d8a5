#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The problem-report dialog's measures, and its copy to the clipboard.
class UpdateReportLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int gap = 12;

    // The width of the actions: the window width less 48 when that lies
    // strictly between 0 and 292, else 292.
    Q_INVOKABLE static int actionsWidth(int windowWidth);
    // Below 280 the three buttons stack at full width.
    Q_INVOKABLE static bool stacked(int actionsWidth);
    Q_INVOKABLE static int buttonWidth(int actionsWidth);
    // 240 when the window is at least 600 high, else 96.
    Q_INVOKABLE static int detailsMaxHeight(int windowHeight);
    Q_INVOKABLE static void copy(const QString &text);
};
