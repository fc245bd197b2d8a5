#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

struct CreateMatch;

// The match form's rules and its one request. The title and description have
// their length caps; the LAN switch exists only on the platforms that can host
// a virtual LAN. `submit` sets `loading` before anything can suspend, so a
// second submit while a request runs does nothing. A reply with "message" (the
// service's error code, or "NETWORK_ERROR") shows the server-error alert and
// keeps the form; a bad date shows a warning alert. On success the shared form
// holders and the match lists are reset, a toast says so and the router goes
// to the match list; a form that has gone meanwhile drops the reply.
class MatchFormSubmit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int platformId READ platformId WRITE setPlatformId NOTIFY platformIdChanged)
    // The chosen game's games-database id.
    Q_PROPERTY(int gameId READ gameId WRITE setGameId NOTIFY gameIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool lanAvailable READ lanAvailable NOTIFY platformIdChanged)
    Q_PROPERTY(int titleMaxLength MEMBER titleMaxLength CONSTANT)
    Q_PROPERTY(int descriptionMaxLength MEMBER descriptionMaxLength CONSTANT)

public:
    static constexpr int titleMaxLength = 20;
    static constexpr int descriptionMaxLength = 100;
    static constexpr int createdToastMs = 4000;

    explicit MatchFormSubmit(QObject *parent = nullptr);

    // pc, playstation2, psp and switch1.
    static bool offersLan(int platformId);
    // The form card's width in a window that wide: 700 above 1200, 60 % of it
    // above 800, 500 otherwise, and always within 400 to 900.
    Q_INVOKABLE static double cardWidth(double windowWidth);

    int platformId() const { return m_platformId; }
    void setPlatformId(int platformId);
    int gameId() const { return m_gameId; }
    void setGameId(int gameId);
    bool loading() const { return m_loading; }
    bool lanAvailable() const { return offersLan(m_platformId); }

    // The fields' rules: the error text in the current language, or "".
    Q_INVOKABLE QString titleError(const QString &title) const;
    Q_INVOKABLE QString descriptionError(const QString &description) const;

    // False when nothing was sent: a request already runs or a field breaks
    // its rule. `dateText` is the date field's text ("" sends the current moment).
    Q_INVOKABLE bool submit(const QString &title, const QString &description, const QString &dateText,
                            bool lanEnabled);

signals:
    void platformIdChanged();
    void gameIdChanged();
    void loadingChanged();
    // The match was created and the form should empty its fields.
    void created();

private:
    QCoro::Task<> send(CreateMatch match);
    void finishCreation();
    void setLoading(bool loading);

    int m_platformId = 0;
    int m_gameId = 0;
    bool m_loading = false;
};
