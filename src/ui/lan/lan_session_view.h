#pragma once

#include "ui/lan/lan_panel_look.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LanSessionBloc;

// The C++ side of the LAN views: follows the process-wide LanSessionBloc and
// offers what a view shows (LanPanelLook) and the actions it may take. A
// match-room panel sets `matchId`; the side menu's entry leaves it empty.
class LanSessionView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString matchId READ matchId WRITE setMatchId NOTIFY lookChanged)
    Q_PROPERTY(bool otherMatch READ otherMatch NOTIFY lookChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY lookChanged)
    Q_PROPERTY(bool inProgress READ inProgress NOTIFY lookChanged)
    Q_PROPERTY(bool disconnecting READ disconnecting NOTIFY lookChanged)
    Q_PROPERTY(bool inMenu READ inMenu NOTIFY lookChanged)
    Q_PROPERTY(Tone tone READ tone NOTIFY lookChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY lookChanged)
    Q_PROPERTY(bool showsButton READ showsButton NOTIFY lookChanged)
    Q_PROPERTY(bool showsCopy READ showsCopy NOTIFY lookChanged)
    Q_PROPERTY(Action action READ action NOTIFY lookChanged)
    Q_PROPERTY(QString ip READ ip NOTIFY lookChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY lookChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY lookChanged)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY lookChanged)

public:
    enum Tone { Grey, Green, Purple };
    Q_ENUM(Tone)
    enum Action { Start, Disconnect, Cancel, Busy };
    Q_ENUM(Action)

    explicit LanSessionView(QObject *parent = nullptr);

    QString matchId() const { return m_matchId; }
    void setMatchId(const QString &matchId);
    bool otherMatch() const { return m_look.otherMatch; }
    bool connected() const { return m_look.connected; }
    bool inProgress() const { return m_look.inProgress; }
    bool disconnecting() const { return m_look.disconnecting; }
    bool inMenu() const { return m_look.inMenu; }
    Tone tone() const { return static_cast<Tone>(m_look.tone); }
    QString subtitle() const { return m_look.subtitle; }
    bool showsButton() const { return m_look.showsButton; }
    bool showsCopy() const { return m_look.showsCopy; }
    Action action() const { return static_cast<Action>(m_look.action); }
    QString ip() const;
    QString statusMessage() const;
    QString progressText() const { return m_look.progressText; }
    QString tooltip() const { return m_look.tooltip; }

    // The main button: starts this match's session (the holder fetches the
    // key), or ends the session, also one still starting.
    Q_INVOKABLE void trigger();
    Q_INVOKABLE void disconnectSession();
    // Puts the address on the clipboard and says so in a toast.
    Q_INVOKABLE void copyIp();

signals:
    void lookChanged();

private:
    void refresh();

    QPointer<LanSessionBloc> m_holder;
    QString m_matchId;
    LanPanelLook m_look;
};
