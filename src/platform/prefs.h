// The key-value preference store: typed values kept in memory for reads, written to an SQLite file in one
// transaction per save. Reads and writes are main-thread calls.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace resort {

// Where the store lives unless told otherwise: $XDG_DATA_HOME/beach-resort/prefs.sqlite3, else
// ~/.local/share/beach-resort/prefs.sqlite3.
std::string defaultPrefsPath();

using PrefValue = std::variant<int32_t, float, std::string>;

struct PrefEntry {
    std::string key;
    PrefValue value;
};

// What opening the store found, for the app to print.
struct PrefOpenReport {
    enum class Outcome {
        memory,      // no path: nothing is kept between runs
        created,     // no store yet: a new, empty one
        opened,      // an existing store, read in full
        movedAside,  // the file was not a valid store: kept under `movedTo`, a new empty store started
        unavailable  // the file could not be used (and was left alone): an in-memory store stands in
    };
    Outcome outcome = Outcome::memory;
    std::string path;
    std::string movedTo;
    std::string message;  // one line, also written to the log when something went wrong
};

class PrefStore {
  public:
    // Opens (or creates) the store; an empty path keeps it in memory.
    explicit PrefStore(const std::string& path = {});
    // Commits unsaved writes and closes the file.
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    bool hasKey(std::string_view key) const;
    // A key that is absent, or was written with another type, reads as 0, 0 or "".
    int32_t getInt(std::string_view key) const;
    float getFloat(std::string_view key) const;
    std::string getString(std::string_view key) const;

    // Visible to reads at once; durable at the next save() or on close. Writing a key with another type
    // replaces its type.
    void setInt(std::string_view key, int32_t value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);
    // Removes every key (durable like a write).
    void deleteAll();

    // Makes every write so far durable, in one transaction. Returns false when the file refused it; the
    // writes stay pending and the next save tries again.
    bool save();
    // Copies the write-ahead log into the database file and empties it. It waits for the disk, so call it
    // where a stall does not show (pause, quit); close() does it too. Between such calls the log is
    // copied in the background once it passes walCheckpointFrames.
    bool checkpoint();
    // save(), checkpoint, close the file. Later calls still read and write in memory, but nothing more
    // is saved. Idempotent.
    void close();

    // Every key with its typed value, ordered by key.
    std::vector<PrefEntry> allEntries() const;
    const PrefOpenReport& openReport() const { return report_; }
    bool hasPendingWrites() const { return clearPending_ || !dirty_.empty(); }
    // Saves that reached the file so far (a host that copies the file elsewhere watches this).
    uint64_t commitCount() const { return commits_; }
    size_t keyCount() const { return values_.size(); }

    // Write-ahead-log pages after which the background copy starts (about 4 MB of log), and after which,
    // if saves come too fast for it ever to finish, one save waits for a full copy (about 32 MB).
    static constexpr int walCheckpointFrames = 1000;
    static constexpr int walHardLimitFrames = 8000;

  private:
    struct Db;  // the SQLite side

    void setValue(std::string_view key, PrefValue value);
    const PrefValue* find(std::string_view key) const;

    std::map<std::string, PrefValue, std::less<>> values_;
    std::set<std::string, std::less<>> dirty_;
    bool clearPending_ = false;
    bool saveFailed_ = false;
    uint64_t commits_ = 0;
    std::unique_ptr<Db> db_;
    PrefOpenReport report_;
};

}  // namespace resort
