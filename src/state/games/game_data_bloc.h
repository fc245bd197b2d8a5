/*
 * Offers the fields of one game state as read-only properties that share a single change signal.
 * Each getter reads the current state directly, so the class keeps no copy that could fall behind.
 * Cleaning goes through an event whose handler publishes the empty state, after which the texts
 * and the list are empty and gameId is 0.
 */
#pragma once

#include "core/state_holder.h"
#include "state/games/game_data_event.h"
#include "state/games/game_data_state.h"

// A process-wide placeholder whose state is always the empty constant; logout still
// cleans it.
class GameDataBloc : public StateHolder<GameDataState, GameDataEvent> {
    Q_OBJECT
    // The game's service id ("id" is reserved in QML).
    Q_PROPERTY(QString gameDataId READ gameDataId NOTIFY stateChanged)
    Q_PROPERTY(QString name READ name NOTIFY stateChanged)
    Q_PROPERTY(QString slug READ slug NOTIFY stateChanged)
    Q_PROPERTY(qint64 gameId READ gameId NOTIFY stateChanged)
    Q_PROPERTY(QString background READ background NOTIFY stateChanged)
    Q_PROPERTY(QStringList screenshots READ screenshots NOTIFY stateChanged)
    Q_PROPERTY(QString description READ description NOTIFY stateChanged)

public:
    explicit GameDataBloc(QObject *parent = nullptr);

    QString gameDataId() const { return state().id; }
    QString name() const { return state().name; }
    QString slug() const { return state().slug; }
    qint64 gameId() const { return state().gameId; }
    QString background() const { return state().background; }
    QStringList screenshots() const { return state().screenshots; }
    QString description() const { return state().description; }

    Q_INVOKABLE void clean() { add(CleanGameData{}); }

private:
    // Bound to CleanGameData in the constructor; it needs nothing from the event and finishes
    // without waiting.
    QCoro::Task<> cleanGameData(CleanGameData event, Publisher publisher);
};
