#pragma once

#include <string>

namespace engine {

// FolderLock keeps a second process from using the same data folder: an advisory lock on a
// file in the folder ("rackmoor.lock"), held as long as the object lives (the process's life for
// the game). The system drops it when the process ends in any way, kill -9 included, so a stale
// lock never blocks the next start. Readers that change nothing (--records) do not take it.
class FolderLock {
public:
    static constexpr const char* kFileName = "rackmoor.lock";

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    enum class Result { Locked, Busy, Failed };
    // Takes the lock of `folder` (which must exist). Busy: another process holds it. Failed: the
    // lock file cannot be opened (error says why).
    Result lock(const std::string& folder, std::string* error = nullptr);
    bool isLocked() const { return _fd >= 0; }
    void unlock();

private:
    int _fd = -1;
};

}  // namespace engine
