/*
 * Starts with the empty state and answers the clean event by publishing that state again.
 */
#include "state/games/game_data_bloc.h"

GameDataBloc::GameDataBloc(QObject *parent)
    : StateHolder(GameDataState::empty(), parent)
{
    on(&GameDataBloc::cleanGameData);
}

QCoro::Task<> GameDataBloc::cleanGameData(CleanGameData, Publisher publisher)
{
    publisher.publish(GameDataState::empty());
    co_return;
}
