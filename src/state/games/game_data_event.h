#pragma once

// The events of GameDataBloc.
struct GameDataEvent {};

// Brings the game data back to its empty constant.
struct CleanGameData : GameDataEvent {};
