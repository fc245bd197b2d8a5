#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The three steps of creating a match: a platform, a game on it, then the
// match form. Lives as long as its page, so every visit starts at the platform.
class CreateMatchWizard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // 0 platform, 1 game, 2 details.
    Q_PROPERTY(int currentStep READ currentStep NOTIFY currentStepChanged)
    // The chosen games-database platform id; 0 before one is chosen.
    Q_PROPERTY(int platformId READ platformId NOTIFY choiceChanged)
    // The chosen games-database game ("name", "id", "background_image"); empty before.
    Q_PROPERTY(QVariantMap game READ game NOTIFY choiceChanged)

public:
    enum Step { PlatformStep, GameStep, DetailsStep };
    Q_ENUM(Step)

    using QObject::QObject;

    int currentStep() const { return m_step; }
    int platformId() const { return m_platformId; }
    QVariantMap game() const { return m_game; }

    // Clears any chosen game and moves to the game step.
    Q_INVOKABLE void choosePlatform(int platformId);
    Q_INVOKABLE void chooseGame(const QVariantMap &game);
    // From the details back to the game step; platform and game stay.
    Q_INVOKABLE void back();

signals:
    void currentStepChanged();
    void choiceChanged();

private:
    void goToStep(int step);

    int m_step = PlatformStep;
    int m_platformId = 0;
    QVariantMap m_game;
};
