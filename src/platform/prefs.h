// The key-value preference store: typed values kept in memory for reads, written to an SQLite file in one
// transaction per save. Reads and writes are main-thread calls.
#pragma once

#include <cstdint>
#include <functional>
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
        unavailable  // the file could not be used (and was left alone): the app refuses to run
    };
    Outcome outcome = Outcome::memory;
    std::string path;
    std::string movedTo;
    // A write-ahead log written for another file, moved aside unread (the store itself was opened).
    std::string logMovedTo;
    std::string message;  // one line; logged when a file was moved aside, left for the app to print otherwise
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

    // Makes every write so far durable against a killed process, in one transaction. Returns false when the
    // file refused it: the writes stay pending, and later saves (or flushIfDue) try again. A save that
    // failed is not tried again before retryDelay has passed, so a locked or full disk never stalls play.
    bool save();
    // save(), and the commit reaches the disk before it returns, so it also survives a power loss: for
    // what the player paid for. Costs a flush of the disk.
    bool saveDurable();
    // save() for writes that come in a stream (a balance drained every frame): the first one after a quiet
    // spell commits at once; those within saveWindowSeconds of the last commit are held and go out together
    // when the window ends (flushIfDue) or with the next save of any kind. A killed process loses at most the
    // writes of one window, and always whole commits: writes made together stay together. A store kept in
    // memory has nothing to spare and never holds writes back.
    bool saveSoon();
    // Once a frame: commits writes saveSoon held back when their window has ended, and tries a failed save
    // again when retryDelay has passed; cheap otherwise. False while writes wait on a store that refused
    // them.
    bool flushIfDue();
    void setRetryDelay(double seconds);
    static constexpr double defaultRetryDelaySeconds = 1.0;
    // A fifth of a second: a balance drained every frame (60 commits a second) commits at most five times
    // a second, and a killed game loses at most that fifth of a second of payments and notes, never a
    // purchase (those are saved durably at once).
    static constexpr double saveWindowSeconds = 0.2;
    // The monotonic clock, in seconds, that the retry delay and the save window are measured on; tests
    // set their own.
    using Clock = std::function<double()>;
    void setClock(Clock clock);
    // Empty while saves work; otherwise one line for the player, "progress can't be saved: <why>".
    const std::string& saveProblem() const { return saveProblem_; }
    // Drops a key read from the file whose value no play produces, as if it were absent; the file keeps it
    // until the key is written again. Returns false for an absent key.
    bool forget(std::string_view key);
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
    // Saves that reached the file so far, and those of them made with saveDurable (a host that copies the
    // file elsewhere watches these).
    uint64_t commitCount() const { return commits_; }
    uint64_t durableCommitCount() const { return durableCommits_; }

    // Write-ahead-log pages after which the background copy starts (about 4 MB of log), and after which,
    // if saves come too fast for it ever to finish, one save waits for a full copy (about 32 MB).
    static constexpr int walCheckpointFrames = 1000;
    static constexpr int walHardLimitFrames = 8000;

  private:
    struct Db;  // the SQLite side

    void setValue(std::string_view key, PrefValue value);
    const PrefValue* find(std::string_view key) const;
    double now() const;
    bool commit(bool durable, bool force);
    bool transact(bool durable, bool mayRetry);
    void reportProblem(const std::string& reason, bool busy);

    std::map<std::string, PrefValue, std::less<>> values_;
    std::set<std::string, std::less<>> dirty_;
    bool clearPending_ = false;
    bool saveFailed_ = false;
    uint64_t commits_ = 0;
    uint64_t durableCommits_ = 0;
    bool unsynced_ = false;  // a commit since the last flush may be lost on power loss
    double retryDelaySeconds_ = defaultRetryDelaySeconds;
    double nextAttempt_ = 0.0;   // monotonic seconds
    double lastCommitAt_ = 0.0;  // monotonic seconds; meaningful once commits_ > 0
    bool held_ = false;          // saveSoon left writes for flushIfDue
    Clock clock_;                // empty: the steady clock
    std::string saveProblem_;
    bool busyReported_ = false;
    std::unique_ptr<Db> db_;
    PrefOpenReport report_;
};

}  // namespace resort
