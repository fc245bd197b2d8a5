/*
 * Moves match creation between its steps and keeps the choices made on the way.
 */
#include "ui/matches/create/create_match_wizard.h"

void CreateMatchWizard::choosePlatform(int platformId)
{
    m_platformId = platformId;
    m_game.clear();
    emit choiceChanged();
    goToStep(GameStep);
}

void CreateMatchWizard::chooseGame(const QVariantMap &game)
{
    // A choice arriving after the step has changed, such as a second click, must not replace the
    // game.
    if (m_step != GameStep)
        return;
    m_game = game;
    emit choiceChanged();
    goToStep(DetailsStep);
}

void CreateMatchWizard::back()
{
    if (m_step == DetailsStep)
        goToStep(GameStep);
}

void CreateMatchWizard::goToStep(int step)
{
    if (m_step == step)
        return;
    m_step = step;
    emit currentStepChanged();
}
