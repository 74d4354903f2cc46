#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// SettingsStore is the key-value store of the game: 32-bit integers and byte blobs under text keys,
// kept as one file ("settings.dat") in the data folder. The file format is documented in
// docs/save-format.md (magic, version, entries, CRC-32).
//
// Every change is written at once and atomically (temporary file, fsync, rename, 0600), so a kill
// at any moment leaves either the old or the new file. A damaged file loads as an empty store with
// one warning line on stderr and is kept aside as "<file>.corrupt". One mutex guards the contents:
// any thread may read or write at any time (the save worker writes while the main thread reads).
class SettingsStore {
public:
    enum class Mode { ReadWrite, ReadOnly };

    static constexpr const char* kFileName = "settings.dat";
    // Largest store file read or written (1 MiB; the game's records take well under 1 KB). A
    // larger file is damaged; a change that would make the file larger is refused.
    static constexpr size_t MAX_FILE_BYTES = 1u << 20;

    // The store the game uses; opened by the application on the data folder.
    static SettingsStore& getInstance();

    SettingsStore() = default;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Opening. Both replace the current contents with the file's; a missing file is an empty store.
    // open() creates the folder when needed (ReadWrite). false + error when the folder cannot be
    // created or written, or the file cannot be read or is not a regular file (a FIFO or a link
    // to a device is refused without waiting on it); the store is then closed and empty.
    // ReadOnly never creates, renames or removes anything and refuses every change.
    bool open(const std::string& folder, std::string* error = nullptr, Mode mode = Mode::ReadWrite);
    bool setFile(const std::string& path, std::string* error = nullptr, Mode mode = Mode::ReadWrite);
    // Forgets the file and the contents (nothing is written).
    void close();
    bool isOpen() const;
    std::string getFilePath() const;
    // The message of the last failed open or write ("" when none failed).
    std::string getLastError() const;

    // Values. A key holding the other kind of value reads as absent.
    int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
    std::vector<uint8_t> getDataForKey(const std::string& key) const;
    bool hasKey(const std::string& key) const;
    // Changes are kept in memory and written at once; false (+ getLastError) when writing failed
    // (the change stays in memory and a later write or flush() retries) or the store is read-only.
    bool setIntegerForKey(const std::string& key, int value);
    bool setDataForKey(const std::string& key, const std::vector<uint8_t>& value);
    bool setDataForKey(const std::string& key, const uint8_t* data, size_t size);
    bool removeKey(const std::string& key);
    // Writes the contents again if an earlier write failed; true when the file is up to date.
    bool flush();

    // File encoding, public for tests and tools.
    using Value = std::variant<int32_t, std::vector<uint8_t>>;
    using Entries = std::map<std::string, Value>;
    static std::vector<uint8_t> encode(const Entries& entries);
    // false when the bytes are not a complete, intact store file.
    static bool decode(const std::vector<uint8_t>& bytes, Entries& out);

private:
    template <class Change>
    bool change(Change&& apply);
    bool persist(std::vector<uint8_t> bytes, uint64_t generation);
    bool loadFile(const std::string& path, std::string* error);
    void fail(const std::string& message, std::string* error);

    mutable std::mutex _mutex;  // contents, path, mode, generations, last error
    std::mutex _fileMutex;      // serialises file writes; taken without _mutex held
    Entries _entries;
    std::string _path;
    Mode _mode = Mode::ReadWrite;
    uint64_t _generation = 0;         // bumped by every change
    uint64_t _writtenGeneration = 0;  // newest generation on disk
    std::string _lastError;
};

}  // namespace engine
