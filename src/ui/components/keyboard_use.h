#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Whether the person is working with the keyboard: from a key press until the
// next press of a pointer button or a touch. Focus that the client moves itself
// (a page that opens, a field that takes a button's place) takes its reason from
// here, so that the focus ring shows after keyboard use and not after a click.
class KeyboardUse : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    static KeyboardUse &instance();
    // The QML singleton: the process-wide instance, owned by C++.
    static KeyboardUse *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    bool active() const { return m_active; }
    // Qt::TabFocusReason while the keyboard is in use (the ring shows), else
    // Qt::OtherFocusReason (it does not).
    Q_INVOKABLE int focusReason() const;
    // Whether a focus that came for this reason is shown as a ring: the reasons
    // for which Qt's controls set visualFocus.
    Q_INVOKABLE static bool showsRing(int reason);

signals:
    void activeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Private: Qt 6.4 builds a QML singleton with a public default constructor
    // itself instead of asking create(), which would give QML a second instance.
    explicit KeyboardUse(QObject *parent = nullptr);

    void setActive(bool active);

    bool m_active = false;
};
