#pragma once

#include "game/persistence/GameSaveData.h"
#include "game/persistence/LevelSaveData.h"
#include "game/persistence/PlayerInfoSaveData.h"

// Config holds the process-wide state of the game: the saved records and their loading and saving,
// and (as the game grows) the mode flags, shared resources and sound operations.
// A class of static members; everything here belongs to the main thread.
class Config {
public:
    // Saved records.
    static GameSaveData gameSaveData;              // statistics and settings
    static LevelSaveData levelSaveData;            // challenge-level progress
    static PlayerInfoSaveData playerInfoSaveData;  // the player's profile
    static PlayerInfoSaveData opponentInfo;        // current online opponent; never saved

    // Loads the three records from the settings store (open it first), brings impossible values
    // into range and applies the volumes. A record with nothing usable stored keeps its defaults
    // (the profile with a style freshly drawn from the engine's random generator); on a first run
    // (no record stored at all) the defaults are saved at once.
    static void loadData();
    // Queues a save of copies of the three records (Save; returns at once).
    static void saveData();

    // Sound settings.
    // Hands the saved music and effects volumes to the audio engine: the single place where the
    // loaded volumes take effect. Until the audio engine exists it records them in the two
    // members below.
    static void applyVolumes();
    static float gMusicVolume;    // music volume last applied
    static float gEffectsVolume;  // effects volume last applied
};
