/*
 * Keeps integers and byte blobs in a map and mirrors them to one checksummed file. A setter goes
 * through change(), which edits a copy of the map, encodes it, swaps it in and hands the bytes to
 * persist(); the disk write happens without _mutex, so readers need not wait for it. A generation
 * number, raised when the contents change, lets persist() skip a snapshot that is outdated or
 * already on disk. Opening runs the other way, through loadFile() and decode(). Where both locks
 * are held, _fileMutex is taken before _mutex.
 */
#include "engine/core/SettingsStore.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "engine/core/FileUtils.h"

namespace engine {

namespace {

constexpr uint8_t kMagic[4] = {'R', 'K', 'S', 'S'};
// decode() accepts this value only, so raising it makes existing files count as damaged.
constexpr uint32_t kVersion = 1;
constexpr uint8_t kTypeInteger = 1;
constexpr uint8_t kTypeData = 2;

// The common reflected CRC-32, as used by zip and PNG: the text "123456789" gives 0xCBF43926. The
// table holds one entry per byte value and is built on the first call, an initialisation C++ makes
// thread-safe.
uint32_t crc32(const uint8_t* data, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Lowest byte first whatever the host's order: 0x01020304 becomes 04 03 02 01.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Bounds-checked little-endian reader over the file body.
struct Reader {
    // Each read checks left first and moves nothing when it fails, so p never passes the end of
    // the buffer.
    const uint8_t* p;
    size_t left;
    bool u8(uint8_t& v) {
        if (left < 1) return false;
        v = *p++;
        --left;
        return true;
    }
    bool u32(uint32_t& v) {
        if (left < 4) return false;
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        p += 4;
        left -= 4;
        return true;
    }
    // out points into the buffer and is valid only as long as the buffer is. Comparing n with
    // left, instead of p + n with an end pointer, keeps a huge length from overflowing.
    bool bytes(size_t n, const uint8_t*& out) {
        if (left < n) return false;
        out = p;
        p += n;
        left -= n;
        return true;
    }
};

// "a.dat" gives ".", "/a.dat" gives "/" and "/x/a.dat" gives "/x".
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporary files of writes that were killed halfway are useless: the rename never happened.
void removeStaleTemporaries(const std::string& path) {
    std::string folder = folderOf(path);
    std::string prefix = baseName(path) + ".tmp";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        // The name must be exactly six characters longer than the prefix: "settings.dat.tmpAb12Cd"
        // matches, "settings.dat.tmp1" does not.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            ::unlink((folder + "/" + name).c_str());
    }
    ::closedir(dir);
}

// Moves a damaged file aside without replacing an earlier damaged copy.
bool keepAside(const std::string& path, std::string& aside) {
    for (int i = 0; i < 1000; ++i) {
        aside = path;
        aside += ".corrupt";
        if (i > 0) aside += '.' + std::to_string(i);
        struct stat st {};
        // lstat() also finds a dangling link, so such a name counts as taken. The names tried are
        // ".corrupt", then ".corrupt.1" up to ".corrupt.999".
        if (::lstat(aside.c_str(), &st) == 0) continue;
        return ::rename(path.c_str(), aside.c_str()) == 0;
    }
    errno = EEXIST;  // every name for a copy is taken
    return false;
}

}  // namespace

SettingsStore& SettingsStore::getInstance() {
    // Never destroyed: the save worker may still write while static objects go away.
    static SettingsStore* instance = new SettingsStore();
    return *instance;
}

// An entry is a type byte, the key length, the key, then the integer itself or a blob's length and
// bytes. The key "ab" with an integer takes 1 + 4 + 2 + 4 = 11 bytes, and a file with just that
// entry 27. The map is sorted by key, so equal contents give equal bytes.
std::vector<uint8_t> SettingsStore::encode(const Entries& entries) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    putU32(out, kVersion);
    putU32(out, static_cast<uint32_t>(entries.size()));
    for (const auto& [key, value] : entries) {
        bool isInt = std::holds_alternative<int32_t>(value);
        out.push_back(isInt ? kTypeInteger : kTypeData);
        putU32(out, static_cast<uint32_t>(key.size()));
        out.insert(out.end(), key.begin(), key.end());
        if (isInt) {
            // The cast keeps the bit pattern: -1 is stored as FF FF FF FF, and decode() casts it
            // back.
            putU32(out, static_cast<uint32_t>(std::get<int32_t>(value)));
        } else {
            const auto& blob = std::get<std::vector<uint8_t>>(value);
            putU32(out, static_cast<uint32_t>(blob.size()));
            out.insert(out.end(), blob.begin(), blob.end());
        }
    }
    putU32(out, crc32(out.data(), out.size()));
    return out;
}

// The checksum is verified before any entry is parsed. After a false return, out may still hold
// the entries read so far, so the caller has to clear it, as loadFile() does.
bool SettingsStore::decode(const std::vector<uint8_t>& bytes, Entries& out) {
    out.clear();
    // 16 bytes is an empty store: magic, version, count and CRC at 4 each. The check also keeps
    // the subtractions below from wrapping.
    if (bytes.size() < 16 || std::memcmp(bytes.data(), kMagic, 4) != 0) return false;
    size_t bodySize = bytes.size() - 4;
    Reader crcReader{bytes.data() + bodySize, 4};
    uint32_t storedCrc = 0;
    if (!crcReader.u32(storedCrc) || storedCrc != crc32(bytes.data(), bodySize)) return false;
    Reader r{bytes.data() + 4, bodySize - 4};
    uint32_t version = 0, count = 0;
    if (!r.u32(version) || version != kVersion || !r.u32(count)) return false;
    // count only limits the loop and nothing is reserved for it, so a count that is too large ends
    // in a failed read.
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t type = 0;
        uint32_t keyLen = 0, valueLen = 0;
        const uint8_t* keyBytes = nullptr;
        const uint8_t* valueBytes = nullptr;
        // valueLen is the number itself for an integer and the byte count for a blob.
        if (!r.u8(type) || !r.u32(keyLen) || !r.bytes(keyLen, keyBytes) || !r.u32(valueLen)) return false;
        std::string key(reinterpret_cast<const char*>(keyBytes), keyLen);
        if (type == kTypeInteger)
            out[key] = static_cast<int32_t>(valueLen);
        else if (type == kTypeData && r.bytes(valueLen, valueBytes))
            out[key] = std::vector<uint8_t>(valueBytes, valueBytes + valueLen);
        else
            return false;
    }
    // Bytes left over mean that count and contents disagree, which makes the file damaged.
    if (r.left != 0) {
        out.clear();
        return false;
    }
    return true;
}

// The caller must hold _mutex, because _lastError is written here; error may be null.
void SettingsStore::fail(const std::string& message, std::string* error) {
    _lastError = message;
    if (error) *error = message;
}

bool SettingsStore::open(const std::string& folder, std::string* error, Mode mode) {
    if (folder.empty()) {
        std::lock_guard<std::mutex> lock(_mutex);
        fail("settings store: no data folder given", error);
        return false;
    }
    if (mode == Mode::ReadWrite) {
        std::string why;
        if (!FileUtils::createDirectories(folder, &why)) {
            // close() locks _mutex itself, so it has to run before the lock below: std::mutex is
            // not recursive.
            close();
            std::lock_guard<std::mutex> lock(_mutex);
            fail("settings store: " + why, error);
            return false;
        }
        // Creating a temporary file and renaming it needs write and search permission on the
        // folder. Testing this now reports the problem at opening instead of at the first save.
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            // close() may change errno, which the message below needs.
            int savedErrno = errno;
            close();
            errno = savedErrno;
            std::lock_guard<std::mutex> lock(_mutex);
            fail("settings store: data folder '" + folder + "' is not writable: " + std::strerror(errno),
                 error);
            return false;
        }
    }
    std::string path = folder.back() == '/' ? folder + kFileName : folder + "/" + kFileName;
    return setFile(path, error, mode);
}

// Holding _fileMutex through the load means no persist() is writing meanwhile. _path is set only
// after success, so a failed load leaves the store closed.
bool SettingsStore::setFile(const std::string& path, std::string* error, Mode mode) {
    std::lock_guard<std::mutex> fileLock(_fileMutex);
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.clear();
    _path.clear();
    _mode = mode;
    _lastError.clear();
    if (!loadFile(path, error)) return false;
    _path = path;
    // What was loaded counts as on disk, so flush() right after opening writes nothing, even when
    // the file was missing. A snapshot of the previous file still waiting in persist() has a
    // generation no higher than this and is skipped, so it cannot land in the new file.
    _writtenGeneration = _generation;
    return true;
}

// Needs _mutex held and _entries already empty, since a missing file returns true without touching
// them.
bool SettingsStore::loadFile(const std::string& path, std::string* error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        fail("settings store: cannot read '" + path + "': " + std::strerror(errno), error);
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    // One byte more than the cap is read, so that a larger file shows as damaged.
    if (!FileUtils::readRegularFile(path, MAX_FILE_BYTES + 1, bytes, why)) {
        fail("settings store: cannot read '" + path + "': " + why, error);
        return false;
    }
    if (bytes.size() <= MAX_FILE_BYTES && decode(bytes, _entries)) {
        if (_mode == Mode::ReadWrite) removeStaleTemporaries(path);
        return true;
    }
    _entries.clear();
    if (_mode == Mode::ReadOnly) {
        std::cerr << "warning: settings store '" << path << "' is damaged; reading it as empty\n";
        return true;
    }
    std::string aside;
    // The damaged file has to be out of the way before the store opens empty, or the next save
    // would replace it.
    if (!keepAside(path, aside)) {
        fail("settings store: '" + path + "' is damaged and cannot be moved aside: " + std::strerror(errno),
             error);
        return false;
    }
    std::cerr << "warning: settings store '" << path << "' is damaged; kept as '" << aside
              << "', starting empty\n";
    removeStaleTemporaries(path);
    return true;
}

void SettingsStore::close() {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.clear();
    _path.clear();
}

bool SettingsStore::isOpen() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return !_path.empty();
}

std::string SettingsStore::getFilePath() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _path;
}

std::string SettingsStore::getLastError() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _lastError;
}

int SettingsStore::getIntegerForKey(const std::string& key, int defaultValue) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _entries.find(key);
    if (it == _entries.end() || !std::holds_alternative<int32_t>(it->second)) return defaultValue;
    return std::get<int32_t>(it->second);
}

// An empty result can mean an absent key, an integer or an empty blob; hasKey() tells whether the
// key exists.
std::vector<uint8_t> SettingsStore::getDataForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _entries.find(key);
    if (it == _entries.end() || !std::holds_alternative<std::vector<uint8_t>>(it->second)) return {};
    return std::get<std::vector<uint8_t>>(it->second);
}

bool SettingsStore::hasKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _entries.count(key) != 0;
}

// apply runs with _mutex held, so it must not call the store's locking methods. A refused change
// leaves _entries as they were, whereas a store that is not open keeps the change and still
// returns false.
template <class Change>
bool SettingsStore::change(Change&& apply) {
    std::vector<uint8_t> bytes;
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_mode == Mode::ReadOnly) {
            _lastError = "settings store: opened read-only";
            return false;
        }
        // Applied to a copy first: a change that would make the file outgrow the cap is refused
        // whole, so the store never holds what it could not write and read back.
        Entries next = _entries;
        apply(next);
        // Setting what is already there writes nothing (persist skips a generation already on
        // disk): a game saves the same records after every match.
        const bool same = next == _entries;
        std::vector<uint8_t> encoded = encode(next);
        if (encoded.size() > MAX_FILE_BYTES) {
            _lastError = "settings store: the change would make the file larger than the limit of " +
                         std::to_string(MAX_FILE_BYTES) + " bytes; it is refused";
            return false;
        }
        _entries = std::move(next);
        // Unchanged contents keep their number. If their last write failed, that number is still
        // above _writtenGeneration, so persist() tries again.
        generation = same ? _generation : ++_generation;
        if (_path.empty()) {
            _lastError = "settings store: not open, the change is kept in memory only";
            return false;
        }
        bytes = std::move(encoded);
    }
    return persist(std::move(bytes), generation);
}

// Threads can arrive here out of order: if snapshot 6 is written first, snapshot 5 returns true
// without writing, because 6 was built on top of it. _writtenGeneration is read and set under
// _fileMutex here, not under _mutex.
bool SettingsStore::persist(std::vector<uint8_t> bytes, uint64_t generation) {
    std::lock_guard<std::mutex> fileLock(_fileMutex);
    std::string path;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        path = _path;
    }
    // A newer snapshot may already be on disk; writing this one would bring old values back.
    if (generation <= _writtenGeneration) return true;
    std::string error;
    if (!FileUtils::writeFileAtomically(path, bytes.data(), bytes.size(), &error)) {
        std::lock_guard<std::mutex> lock(_mutex);
        _lastError = "settings store: " + error;
        return false;
    }
    // After a failed write the old number stays, which is what lets flush() or the next change
    // retry.
    _writtenGeneration = generation;
    return true;
}

bool SettingsStore::setIntegerForKey(const std::string& key, int value) {
    return change([&](Entries& e) { e[key] = static_cast<int32_t>(value); });
}

bool SettingsStore::setDataForKey(const std::string& key, const std::vector<uint8_t>& value) {
    return change([&](Entries& e) { e[key] = value; });
}

bool SettingsStore::setDataForKey(const std::string& key, const uint8_t* data, size_t size) {
    return change([&](Entries& e) { e[key] = std::vector<uint8_t>(data, data + size); });
}

// Removing an absent key leaves the map equal, so the generation does not rise.
bool SettingsStore::removeKey(const std::string& key) {
    return change([&](Entries& e) { e.erase(key); });
}

// Encodes the current contents without raising the generation, so persist() writes only if they
// are not on disk yet. A read-only store has nothing to write and reports true.
bool SettingsStore::flush() {
    std::vector<uint8_t> bytes;
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_path.empty()) {
            _lastError = "settings store: not open";
            return false;
        }
        if (_mode == Mode::ReadOnly) return true;
        bytes = encode(_entries);
        generation = _generation;
    }
    return persist(std::move(bytes), generation);
}

}  // namespace engine
