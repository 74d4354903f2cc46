/*
 * Decodes the three saved records from a settings store and writes them as one JSON object. Each
 * record starts with the defaults of its constructor, takes over whatever Save::decode accepts,
 * and goes through its own sanitize() before it is printed. Folder and store errors are found
 * before the first byte is written, so those failures leave the output stream untouched.
 */
#include "game/persistence/RecordsDump.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iostream>

#include "engine/core/SettingsStore.h"
#include "game/persistence/GameSaveData.h"
#include "game/persistence/LevelSaveData.h"
#include "game/persistence/PlayerInfoSaveData.h"
#include "game/persistence/Save.h"

namespace {

// JSON string: escapes quotes, backslashes and control characters; bytes that are not valid UTF-8
// become U+FFFD so the output always parses.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            // The lead byte gives the sequence length: 0xC3 means 2, 0xE2 means 3, 0xF0 means 4.
            // Stray continuation bytes, 0xC0, 0xC1 and everything from 0xF5 up give 0, which
            // counts as invalid.
            size_t len = c >= 0xC2 && c < 0xE0   ? 2
                         : c >= 0xE0 && c < 0xF0 ? 3
                         : c >= 0xF0 && c < 0xF5 ? 4
                                                 : 0;
            // The length is tested before the loop, so a sequence cut short by the end of the text
            // is rejected without reading past it.
            bool valid = len != 0 && i + len <= text.size();
            for (size_t k = 1; valid && k < len; ++k)
                valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            if (valid) {
                // A valid sequence has at least two bytes here. The second one decides the special
                // cases: ED A0 80 would be the surrogate U+D800, and F4 90 80 80 would be
                // U+110000.
                unsigned char second = static_cast<unsigned char>(text[i + 1]);
                // Overlong forms, surrogates and code points past U+10FFFF.
                valid = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0) &&
                        !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second >= 0x90);
            }
            if (valid) {
                out.append(text, i, len);
                i += len;
            } else {
                out += "\\ufffd";
                // Only the bad lead byte is skipped, so the bytes after it are judged afresh: E2
                // followed by 'A' gives one replacement character and then the 'A'.
                ++i;
            }
        }
    }
    return out + "\"";
}

std::string jsonFloat(float v) {
    char buf[32];
    // to_chars writes the shortest text that reads back as the same float, whatever the locale. It
    // adds no terminator, so the end comes from result.ptr.
    auto result = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, result.ptr);
}

template <class T>
void printArray(std::ostream& out, const T* values, int count) {
    out << '[';
    // Without the cast, byte-sized elements would be streamed as characters instead of numbers.
    for (int i = 0; i < count; ++i) out << (i ? "," : "") << static_cast<int>(values[i]);
    out << ']';
}

template <class Record>
void loadRecord(const engine::SettingsStore& store, Record& record, int levelCount = 0) {
    // The result can be ignored because a failed decode leaves the record, and so its defaults, as
    // it was. A stored image shorter than the record replaces only the leading bytes.
    Save::decode(store.getDataForKey(Record::KEY), reinterpret_cast<uint8_t*>(&record), sizeof record);
    if constexpr (std::is_same_v<Record, LevelSaveData>)
        record.sanitize(levelCount);
    else
        record.sanitize();
}

}  // namespace

int printRecordsJson(std::ostream& out, const std::string& dataDir) {
    struct stat st {};
    // A folder that does not exist yet holds no records: the game would start with the defaults,
    // so those are shown (and nothing is created).
    const bool missing = !dataDir.empty() && ::stat(dataDir.c_str(), &st) != 0 && errno == ENOENT;
    if (dataDir.empty() || (!missing && !S_ISDIR(st.st_mode))) {
        std::cerr << "records: no data folder '" << dataDir << "'\n";
        return 1;
    }
    engine::SettingsStore store;
    std::string error;
    // For a missing folder the store stays unopened, and the loads below count on it having no
    // values; decode refuses anything shorter than two bytes.
    if (!missing && !store.open(dataDir, &error, engine::SettingsStore::Mode::ReadOnly)) {
        std::cerr << "records: " << error << '\n';
        return 1;
    }
    GameSaveData game;
    LevelSaveData level;
    PlayerInfoSaveData player;
    loadRecord(store, game);
    loadRecord(store, level, LevelSaveData::LEVEL_COUNT);
    loadRecord(store, player);

    out << "{\n  \"gameSaveData\": {"
        << "\"tutorialPending\": " << int(game.tutorialPending)
        << ", \"levelHelpPending\": " << int(game.levelHelpPending)
        << ", \"reservedFlag\": " << int(game.reservedFlag) << ", \"eightWins\": " << game.eightWins
        << ", \"eightLosses\": " << game.eightLosses << ", \"eightBestCombo\": " << game.eightBestCombo
        << ", \"eightBestScore\": " << game.eightBestScore << ", \"nineWins\": " << game.nineWins
        << ", \"nineLosses\": " << game.nineLosses << ", \"nineBestCombo\": " << game.nineBestCombo
        << ", \"nineBestScore\": " << game.nineBestScore << ", \"musicOn\": " << int(game.musicOn)
        << ", \"effectsOn\": " << int(game.effectsOn) << ", \"musicVolume\": " << jsonFloat(game.musicVolume)
        << ", \"effectsVolume\": " << jsonFloat(game.effectsVolume) << ", \"aiLevel\": " << game.aiLevel
        << "},\n";

    out << "  \"levelSaveData\": {\"currentLevel\": " << level.currentLevel
        << ", \"unlockedLevel\": " << level.unlockedLevel << ", \"stars\": ";
    // The whole array is printed, up to MAX_LEVELS, while sanitize() was given LEVEL_COUNT.
    printArray(out, level.stars, LevelSaveData::MAX_LEVELS);
    out << ", \"newMark\": ";
    printArray(out, level.newMark, LevelSaveData::MAX_LEVELS);
    out << "},\n";

    // The stored nickname is used because getNickName() would cut it to the display width.
    out << "  \"playerInfoSaveData\": {\"nickname\": " << jsonString(player.getStoredNickName())
        << ", \"icon\": " << player.icon << ", \"score\": " << player.score
        << ", \"hasbuygun\": " << player.hasbuygun << ", \"style\": " << player.style
        << ", \"successtimes\": " << player.successtimes << ", \"failedtimes\": " << player.failedtimes
        << ", \"escaperate\": " << player.escaperate << ", \"coins\": " << player.coins
        << ", \"nicknamePending\": " << int(player.nicknamePending) << "}\n}\n";
    return out.good() ? 0 : 1;
}
