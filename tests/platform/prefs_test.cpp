/*
 * Checks the preference store from the outside: typed reads and writes in memory, what reaches the
 * SQLite file, and what happens when that file is damaged, foreign, locked or can't be written.
 * The usual path is to write through one store, let it go out of scope so that its pending writes
 * are committed, then open a second store on the same path and read back. The helpers go round the
 * store, with raw bytes or a separate SQLite connection, to prepare files and inspect results. Log
 * captures show what was reported. Tests that change the environment, the file-size limit or a
 * signal handler put them back, because these belong to the whole process.
 */
#include "platform/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/log.h"
#include "support/stored_rows.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using resort::PrefEntry;
using resort::PrefOpenReport;
using resort::PrefStore;
using resort::test::committedNumber;
using resort::test::TempDir;
using Outcome = PrefOpenReport::Outcome;

namespace {

// Appended rather than `"k" + std::to_string(i)`: gcc 12 at -O3 reads that sum as an overlapping copy
// and warns (-Wrestrict), a known false positive.
std::string key(int i) {
    std::string k = "k";
    k += std::to_string(i);
    return k;
}

// Binary mode keeps the bytes exact, which the before-and-after comparisons of moved files need. A
// file that can't be opened reads as an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed by the end
// of the statement and the bytes are there when a store opens the file next.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs SQL on a file directly, as another program would.
void runSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    // ASSERT needs a function that returns void. A failure ends this helper and marks the test as
    // failed, but the calling test carries on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    // The message is copied and the connection closed before the result is asserted, so a failing
    // statement leaves neither memory nor a lock on the file behind.
    const std::string error = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << error;
}

// Opens read-only, so the check can't create a missing file. SQLite answers with the single row
// "ok" for a sound file and with a description otherwise; a file that can't be queried leaves "no
// answer", so a comparison with "ok" fails in both cases.
std::string integrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string verdict = "no answer";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return verdict;
}

// The files next to `path` whose names start with "<name>.damaged-".
std::vector<fs::path> movedAside(const std::string& path) {
    std::vector<fs::path> found;
    const std::string prefix = fs::path(path).filename().string() + ".damaged-";
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. Logs and shared-memory files moved along with a database are left out, so
        // one damaged store counts as one entry.
        if (name.rfind(prefix, 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            found.push_back(entry.path());
    }
    return found;
}

// Lines the player sees (debug lines are for developers).
size_t warnings(const resort::log::Capture& log) {
    size_t n = 0;
    // A captured line is a pair of level and text. Levels are ordered, so this counts warnings and
    // whatever ranks above them.
    for (const auto& line : log.lines()) n += line.first >= resort::log::Level::warn ? 1 : 0;
    return n;
}

std::string allLines(const resort::log::Capture& log) {
    std::string all;
    for (const auto& line : log.lines()) all += line.second + "\n";
    return all;
}

}  // namespace

// The same checks run on a store without a file (empty path) and on one with a file, because
// callers must not see a difference between the two.
TEST(PrefStore, AbsentKeysAndTypedReads) {
    TempDir dir;
    for (const std::string& path : {std::string(), dir.file()}) {
        SCOPED_TRACE(path.empty() ? "memory" : "file");
        PrefStore store(path);
        EXPECT_FALSE(store.hasKey("TotalMoney"));
        EXPECT_EQ(store.getInt("TotalMoney"), 0);
        EXPECT_EQ(store.getFloat("TotalMoney"), 0.0f);
        EXPECT_EQ(store.getString("TotalMoney"), "");

        store.setFloat("TotalMoney", 12.5f);
        store.setInt("Terminal1", 1);
        // A text that looks like a number stays a text: it comes back digit for digit, and reading
        // it as a float gives 0 instead of a converted value.
        store.setString("sysString", "-8584975396854775808");
        // Visible at once, before any save.
        EXPECT_TRUE(store.hasKey("TotalMoney"));
        EXPECT_EQ(store.getFloat("TotalMoney"), 12.5f);
        EXPECT_EQ(store.getInt("Terminal1"), 1);
        EXPECT_EQ(store.getString("sysString"), "-8584975396854775808");
        // Read with another type than written: the default of that type, though the key exists.
        EXPECT_EQ(store.getInt("TotalMoney"), 0);
        EXPECT_EQ(store.getString("Terminal1"), "");
        EXPECT_EQ(store.getFloat("sysString"), 0.0f);
        // Keys are exact, case-sensitive texts.
        EXPECT_FALSE(store.hasKey("totalmoney"));

        // A write with another type replaces the type.
        store.setInt("TotalMoney", 7);
        EXPECT_EQ(store.getInt("TotalMoney"), 7);
        EXPECT_EQ(store.getFloat("TotalMoney"), 0.0f);

        // A memory store reports success here too, although it has no file to write.
        EXPECT_TRUE(store.save());
        store.deleteAll();
        EXPECT_FALSE(store.hasKey("Terminal1"));
        EXPECT_TRUE(store.allEntries().empty());
    }
}

TEST(PrefStore, ReopenAfterSaveSeesEveryValue) {
    TempDir dir;
    // A key that would end a quoted SQL string and drop the table if it were pasted into a
    // statement. It has to come back as an ordinary key.
    const std::string hostile = "x'); DROP TABLE prefs; --";
    {
        PrefStore store(dir.file());
        EXPECT_EQ(store.openReport().outcome, Outcome::created);
        store.setInt("min", INT32_MIN);
        store.setInt("max", INT32_MAX);
        store.setFloat("money", 1234567.25f);
        store.setFloat("tiny", 1e-30f);
        store.setFloat("nan", std::nanf(""));
        store.setString("empty", "");
        // The length is given because the text holds a zero byte, where the plain constructor
        // would stop. The 11 bytes are "caf" (3), the two-byte é (2), a space, the zero byte, a
        // space and "end" (3).
        store.setString("text", std::string("caf\xc3\xa9 \0 end", 11));
        store.setInt(hostile, 3);
        store.setString("", "empty key");
        EXPECT_TRUE(store.save());
    }
    PrefStore store(dir.file());
    EXPECT_EQ(store.openReport().outcome, Outcome::opened);
    EXPECT_EQ(store.getInt("min"), INT32_MIN);
    EXPECT_EQ(store.getInt("max"), INT32_MAX);
    EXPECT_EQ(store.getFloat("money"), 1234567.25f);
    EXPECT_EQ(store.getFloat("tiny"), 1e-30f);
    // No play produces a NaN: one read back would stick to whatever it stands for, so it counts as absent.
    EXPECT_FALSE(store.hasKey("nan"));
    EXPECT_TRUE(store.hasKey("empty"));
    EXPECT_EQ(store.getString("text"), std::string("caf\xc3\xa9 \0 end", 11));
    EXPECT_EQ(store.getInt(hostile), 3);
    EXPECT_EQ(store.getString(""), "empty key");

    const std::vector<PrefEntry> entries = store.allEntries();
    // Nine keys were written and the NaN is dropped on loading, which leaves eight. The empty key
    // counts as a real one.
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries.front().key, "");  // ordered by key
    // The hostile key starts with "x", which sorts after the "t" of "text" and "tiny".
    EXPECT_EQ(entries.back().key, hostile);
    EXPECT_EQ(std::get<int32_t>(entries.back().value), 3);
    EXPECT_EQ(integrityCheck(dir.file()), "ok");
}

TEST(PrefStore, CleanCloseCommitsUnsavedWrites) {
    TempDir dir;
    {
        PrefStore store(dir.file());
        store.setInt("saved", 1);
        store.save();
        store.setInt("ShopSecim1", 2);  // never saved: the destructor commits it
    }
    {
        PrefStore store(dir.file());
        EXPECT_EQ(store.getInt("saved"), 1);
        EXPECT_EQ(store.getInt("ShopSecim1"), 2);
        // The delete-all comes before the write, so "after" has to survive it while both older
        // keys go. The last store in this test therefore finds exactly one entry.
        store.deleteAll();
        store.setInt("after", 5);
        store.close();  // explicit close: the pending delete-all and write are committed together
        // A closed store still works in memory, so the value can be read back, but the failed save
        // tells the caller that it won't outlive the store.
        store.setInt("lost", 1);
        EXPECT_EQ(store.getInt("lost"), 1);
        EXPECT_FALSE(store.save());  // nothing more reaches the file once it is closed
    }
    PrefStore store(dir.file());
    EXPECT_FALSE(store.hasKey("saved"));
    EXPECT_FALSE(store.hasKey("ShopSecim1"));
    EXPECT_EQ(store.getInt("after"), 5);
    EXPECT_EQ(store.allEntries().size(), 1u);
}

TEST(PrefStore, KilledAfterSaveKeepsWhatWasSaved) {
    TempDir dir;
    const std::string path = dir.file();
    // The store is opened in the child only, so no SQLite connection is carried across the fork,
    // which SQLite doesn't allow.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PrefStore store(path);
        for (int i = 0; i < 50; ++i) {
            store.setFloat("TotalMoney", static_cast<float>(i * 20));
            store.setInt("key" + std::to_string(i), i);
            store.save();
        }
        store.setInt("ShopSecim1", 1);  // written after the last save: may be lost
        // SIGKILL can't be caught, so no destructor runs and nothing is committed on the way out.
        // What the parent finds in the file is the work of the saves alone.
        kill(getpid(), SIGKILL);
        // Reached only if the signal didn't end the child. It leaves without running the test
        // program's exit handlers a second time.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Makes sure the child really died from the kill; a normal exit would mean the scenario didn't
    // take place.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    EXPECT_EQ(integrityCheck(path), "ok");
    PrefStore store(path);
    EXPECT_EQ(store.openReport().outcome, Outcome::opened);
    // The last loop round is i = 49, and 49 * 20 = 980.
    EXPECT_EQ(store.getFloat("TotalMoney"), 980.0f);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(store.getInt("key" + std::to_string(i)), i);
    EXPECT_FALSE(store.hasKey("ShopSecim1"));
}

TEST(PrefStore, InvalidFileIsMovedAsideAndAnEmptyStoreStarts) {
    // Each case fills in either the bytes or the SQL, and the loop looks at the bytes first. The
    // name only labels a failure.
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // written as is, or
        const char* sql;                   // run on a new SQLite file
    };
    const Case cases[] = {
        {"garbage", std::string("not a database at all, just some bytes") + "\x01\x02\xff", nullptr},
        {"another program's file", std::nullopt, "CREATE TABLE scores (name TEXT, points INTEGER);"},
        {"prefs table of another layout", std::nullopt, "CREATE TABLE prefs (key TEXT, value);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file();
        if (c.bytes)
            writeBytes(path, *c.bytes);
        else
            runSql(path, c.sql);
        // Taken before the store opens the file, so the later comparison proves that the moved
        // file is the old one byte for byte, even when it is a valid database of another program.
        const std::string original = readBytes(path);

        resort::log::Capture log;
        {
            PrefStore store(path);
            const PrefOpenReport& report = store.openReport();
            EXPECT_EQ(report.outcome, Outcome::movedAside);
            EXPECT_EQ(log.lines().size(), 1u);
            // The one log line has to contain the new path, as that is how the player learns where
            // the old file went.
            EXPECT_EQ(log.count(report.movedTo), 1);
            ASSERT_EQ(movedAside(path).size(), 1u);
            EXPECT_EQ(movedAside(path)[0].string(), report.movedTo);
            EXPECT_EQ(readBytes(report.movedTo), original);
            EXPECT_TRUE(store.allEntries().empty());
            store.setInt("Terminal1", 1);
            EXPECT_TRUE(store.save());
        }
        // The replacement written at the original path must itself be a valid store: it opens
        // normally and isn't moved aside again.
        PrefStore store(path);
        EXPECT_EQ(store.openReport().outcome, Outcome::opened);
        EXPECT_EQ(store.getInt("Terminal1"), 1);
    }
}

TEST(PrefStore, EmptyFileAndMissingDirectoryMakeANewStore) {
    TempDir dir;
    // A file of zero bytes holds nothing worth keeping, so it counts as new instead of damaged and
    // no copy is set aside.
    writeBytes(dir.file(), "");
    {
        PrefStore store(dir.file());
        EXPECT_EQ(store.openReport().outcome, Outcome::created);
        EXPECT_TRUE(movedAside(dir.file()).empty());
    }
    // Neither "a" nor "b" exists yet; the store has to create the directories before it can create
    // the file.
    const std::string nested = dir.file("a/b/prefs.sqlite3");
    {
        PrefStore store(nested);
        EXPECT_EQ(store.openReport().outcome, Outcome::created);
        store.setInt("k", 1);
    }
    EXPECT_EQ(PrefStore(nested).getInt("k"), 1);
}

TEST(PrefStore, RowsThatDoNotMatchTheirKindAreIgnoredWithAWarning) {
    TempDir dir;
    { PrefStore(dir.file()).setInt("good", 1); }
    // Each row passes the table's own rules but doesn't fit its kind: 4294967296 is 2^32 and too
    // large for 32 bits, "seven" is no integer, 1e300 is far above the largest float (about
    // 3.4e38), and 5 is a number stored as text kind. None of them may be cut down to a value that
    // fits.
    runSql(dir.file(),
           "INSERT INTO prefs VALUES ('big', 'int', 4294967296), ('word', 'int', 'seven'), "
           "('huge', 'float', 1e300), ('number', 'text', 5);");
    resort::log::Capture log;
    PrefStore store(dir.file());
    EXPECT_EQ(store.openReport().outcome, Outcome::opened);
    EXPECT_EQ(store.getInt("good"), 1);
    EXPECT_EQ(store.allEntries().size(), 1u);
    EXPECT_EQ(log.count("4 row(s)"), 1);
}

TEST(PrefStore, FileInUseElsewhereIsLeftAlone) {
    TempDir dir;
    { PrefStore(dir.file()).setInt("k", 1); }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file().c_str(), &other), SQLITE_OK);
    // With a write-ahead log, BEGIN EXCLUSIVE alone would still let others read. The exclusive
    // locking mode shuts out readers too, so the store can't even load the file.
    ASSERT_EQ(
        sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    {
        resort::log::Capture log;
        PrefStore store(dir.file());
        EXPECT_EQ(store.openReport().outcome, Outcome::unavailable);
        // A locked file is in use, not damaged. Moving it would pull it away from the program that
        // has it open.
        EXPECT_TRUE(movedAside(dir.file()).empty());
        EXPECT_EQ(log.lines().size(), 1u);
        store.setInt("k", 2);
        EXPECT_EQ(store.getInt("k"), 2);
        EXPECT_FALSE(store.save());  // not durable, and it says so
    }
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The file still holds 1: the 2 lived only in the store's memory, and neither its failed save
    // nor its destructor wrote it.
    EXPECT_EQ(PrefStore(dir.file()).getInt("k"), 1);
}

TEST(PrefStore, CheckpointEmptiesTheLog) {
    TempDir dir;
    PrefStore store(dir.file());
    for (int i = 0; i < 100; ++i) {
        store.setInt(key(i), i);
        store.save();
    }
    const std::string wal = dir.file() + "-wal";
    // Commits go to the log first, so it has to have content here; otherwise the check for an
    // empty log after the checkpoint would prove nothing.
    EXPECT_GT(fs::file_size(wal), 0u);
    EXPECT_TRUE(store.checkpoint());
    EXPECT_EQ(fs::file_size(wal), 0u);
    store.setInt("k0", 7);
    EXPECT_TRUE(store.save());
    store.close();
    // SQLite removes the log when the last connection closes cleanly, so a log found beside a
    // closed store points to a run that was cut short.
    EXPECT_FALSE(fs::exists(wal));
    EXPECT_EQ(PrefStore(dir.file()).getInt("k0"), 7);
}

TEST(PrefStore, DefaultPathFollowsXdgDataHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied into strings because the setenv calls below may invalidate the pointers from getenv.
    // An empty optional means the variable wasn't set at all, which differs from being set to an
    // empty text.
    const std::optional<std::string> savedXdg = oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
    const std::optional<std::string> savedHome = oldHome ? std::optional<std::string>(oldHome) : std::nullopt;

    setenv("HOME", "/home/player", 1);
    setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(resort::defaultPrefsPath(), "/data/beach-resort/prefs.sqlite3");
    // A relative path is treated as if the variable weren't set, so the store doesn't end up
    // wherever the game was started from.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(resort::defaultPrefsPath(), "/home/player/.local/share/beach-resort/prefs.sqlite3");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(resort::defaultPrefsPath(), "/home/player/.local/share/beach-resort/prefs.sqlite3");

    // XDG_DATA_HOME is already unset at this point, so it needs no else branch. HOME still holds
    // the test's value and has to be removed if it wasn't set before.
    if (savedXdg) setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
    if (savedHome)
        setenv("HOME", savedHome->c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(PrefStore, SavesPastTheBackgroundCheckpointKeepEveryValue) {
    TempDir dir;
    {
        PrefStore store(dir.file());
        for (int i = 0; i < 100; ++i) store.setInt(key(i), 0);
        // Enough saves for the log to pass the threshold twice, with the background copy running meanwhile.
        for (int i = 1; i <= 2 * PrefStore::walCheckpointFrames + 100; ++i) {
            // The saves go round the 100 keys in turn, so each key is overwritten many times and a
            // lost or replayed older commit would show as a stale value.
            store.setInt(key(i % 100), i);
            ASSERT_TRUE(store.save());
        }
    }
    EXPECT_EQ(integrityCheck(dir.file()), "ok");
    PrefStore store(dir.file());
    const int last = 2 * PrefStore::walCheckpointFrames + 100;
    for (int k = 0; k < 100; ++k) {
        // The last i that wrote this key, which is the largest i up to last with i % 100 == k. If
        // last were 2100, then k = 30 gives (2100 - 30) % 100 = 70, and 2100 - 70 = 2030. Adding
        // 100 and taking the remainder again keeps the distance between 0 and 99.
        const int expected = last - ((last - k) % 100 + 100) % 100;
        EXPECT_EQ(store.getInt(key(k)), expected) << k;
    }
}

namespace {

// The bytes of a file's write-ahead log while the connection that wrote it is still open, as a killed
// process leaves them.
std::string liveLog(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Automatic checkpoints are off so that the commits stay in the log and aren't copied into the
    // main file before it is read.
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    const std::string log = readBytes(path + "-wal");
    // Keep the log: the copy is what matters, the original is checkpointed away on close.
    sqlite3_close(db);
    return log;
}

}  // namespace

TEST(PrefStore, DamagedFileIsMovedAsideWithItsOwnLogUntouched) {
    TempDir dir;
    const std::string path = dir.file();
    runSql(path, "CREATE TABLE scores (name TEXT, points INTEGER);");
    const std::string main = readBytes(path);
    const std::string log =
        liveLog(dir.file("scratch.sqlite3"), "CREATE TABLE t (x); INSERT INTO t VALUES (1);");
    // A write-ahead log begins with a 32-byte header, so a longer file holds frames as well.
    ASSERT_GT(log.size(), 32u);
    // The scratch log belongs to another file, but this file has no identity of its own: the check is
    // left to the table layout, which fails, and neither file may change on the way aside.
    writeBytes(path + "-wal", log);
    resort::log::Capture capture;
    PrefStore store(path);
    // ASSERT rather than EXPECT, because the reads below depend on the path in the report.
    ASSERT_EQ(store.openReport().outcome, Outcome::movedAside);
    EXPECT_EQ(readBytes(store.openReport().movedTo), main);
    EXPECT_EQ(readBytes(store.openReport().movedTo + "-wal"), log);
    EXPECT_TRUE(store.save());
}

TEST(PrefStore, LogWrittenForAnotherStoreIsMovedAsideUnread) {
    TempDir dir;
    const std::string mine = dir.file("mine.sqlite3");
    const std::string other = dir.file("other.sqlite3");
    {
        PrefStore store(mine);
        for (int i = 1; i <= 10; ++i) store.setInt("Table" + std::to_string(i), 1);
        store.setFloat("TotalMoney", 10310.0f);
    }
    std::string foreign;
    {
        PrefStore store(other);
        store.setFloat("TotalMoney", 233.75f);
        store.save();
        store.setInt("Terminal1", 1);
        store.save();
        // Read while the store is still open, since closing it would remove the log.
        foreign = readBytes(other + "-wal");
    }
    ASSERT_GT(foreign.size(), 32u);
    // The first store closed cleanly, so its data is all in the main file and this log is the only
    // one beside it. Replaying it would put another store's pages over these, and the balance of
    // 10310 would be lost.
    writeBytes(mine + "-wal", foreign);

    resort::log::Capture log;
    PrefStore store(mine);
    const PrefOpenReport& report = store.openReport();
    EXPECT_EQ(report.outcome, Outcome::opened);
    EXPECT_EQ(store.getFloat("TotalMoney"), 10310.0f);
    EXPECT_EQ(store.getInt("Table10"), 1);
    ASSERT_FALSE(report.logMovedTo.empty());
    EXPECT_EQ(readBytes(report.logMovedTo), foreign);
    EXPECT_EQ(warnings(log), 1u) << allLines(log);
    EXPECT_EQ(log.count("written for another file"), 1);

    // The store's own log, left by a killed run, is still replayed.
    store.setFloat("TotalMoney", 10320.0f);
    store.save();
    // The log is copied before the close and put back after it, which leaves the files as a killed
    // run would. An empty logMovedTo then shows that the store took the log for its own.
    const std::string own = readBytes(mine + "-wal");
    store.close();
    writeBytes(mine + "-wal", own);
    PrefStore again(mine);
    EXPECT_TRUE(again.openReport().logMovedTo.empty());
    EXPECT_EQ(again.getFloat("TotalMoney"), 10320.0f);
}

TEST(PrefStore, ImpossibleRowsAreSkippedOneWarningForAll) {
    TempDir dir;
    {
        PrefStore store(dir.file());
        for (int i = 0; i < 10; ++i) store.setInt("Table" + std::to_string(i), 1);
    }
    // A kind outside the table's own rule, a NULL kind, a NaN (kept as NULL) and infinities.
    runSql(dir.file(),
           "PRAGMA ignore_check_constraints = ON;"
           "INSERT INTO prefs VALUES ('odd', 'blob', x'00'), ('nan', 'float', NULL), "
           "('inf', 'float', 9e999), ('-inf', 'float', -9e999);"
           "PRAGMA writable_schema = ON;"
           "UPDATE sqlite_master SET sql = replace(sql, 'kind TEXT NOT NULL', 'kind TEXT') WHERE name = "
           "'prefs';");
    runSql(dir.file(), "INSERT INTO prefs VALUES ('nokind', NULL, 1);");
    runSql(dir.file(),
           "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'kind TEXT CHECK', "
           "'kind TEXT NOT NULL CHECK') WHERE name = 'prefs';");
    resort::log::Capture log;
    PrefStore store(dir.file());
    EXPECT_EQ(store.openReport().outcome, Outcome::opened) << store.openReport().message;
    EXPECT_EQ(store.allEntries().size(), 10u);
    EXPECT_FALSE(store.hasKey("nan"));
    EXPECT_FALSE(store.hasKey("inf"));
    ASSERT_EQ(warnings(log), 1u) << allLines(log);
    // The five are odd, nan, inf, -inf and nokind. 9e999 is beyond the range of a double, so
    // SQLite stores it as infinity.
    EXPECT_EQ(log.count("5 row(s)"), 1);
}

TEST(PrefStore, FullDiskSavesAgainOnceTheLogIsTruncated) {
    TempDir dir;
    PrefStore store(dir.file());
    for (int i = 0; i < 100; ++i) store.setInt("k" + std::to_string(i), 0);
    ASSERT_TRUE(store.save());
    // Moves the 100 rows into the main file and empties the log, so the size measured below covers
    // all the data and the log starts from nothing.
    ASSERT_TRUE(store.checkpoint());
    store.setRetryDelay(0.0);

    // A file-size limit stands in for a nearly full disk: the log may grow by about 16 pages.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write fails with an error instead, as it would on a full disk.
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The limit applies to each file separately, so it starts from the database's size: a
    // checkpoint has to be able to rewrite the database while the log runs out of room.
    small.rlim_cur = fs::file_size(dir.file()) + 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    int failed = 0;
    int saved_ok = 0;
    resort::log::Capture log;
    for (int i = 1; i <= 200; ++i) {
        store.setInt("k" + std::to_string(i % 100), i);
        if (store.save())
            ++saved_ok;
        else
            ++failed;
    }
    // The limit goes back before the signal handler. The other way round, a write over the limit
    // could end the process in between.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);

    // 200 saves of a page each would need far more room than the limit leaves; each time the log
    // reaches it, the failed save truncates the log and goes through on its second try.
    EXPECT_EQ(failed, 0) << allLines(log);
    EXPECT_EQ(saved_ok, 200);
    EXPECT_EQ(log.count("progress can't be saved"), 0);
    EXPECT_FALSE(store.hasPendingWrites());
    store.close();
    PrefStore reopened(dir.file());
    // i % 100 is 0 for i = 100 and i = 200, so the last value written to k0 is 200.
    EXPECT_EQ(reopened.getInt("k0"), 200);
}

TEST(PrefStore, LockedStoreDoesNotHoldSavesAndRetriesLater) {
    TempDir dir;
    PrefStore store(dir.file());
    store.setInt("k", 1);
    ASSERT_TRUE(store.save());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock without changing anything, so the store can still be
    // read but its commits are refused.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);

    resort::log::Capture log;
    store.setInt("k", 2);
    EXPECT_FALSE(store.save());
    // Within the retry delay nothing is tried, so play never waits on the lock again.
    store.setInt("k", 3);
    EXPECT_FALSE(store.save());
    EXPECT_FALSE(store.flushIfDue());
    EXPECT_TRUE(store.saveProblem().empty()) << "a busy store is not a broken one";
    // Two saves and a flush came to nothing, yet only the first failure is reported; a stream of
    // saves would otherwise fill the log.
    EXPECT_EQ(log.lines().size(), 1u);

    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // With no delay the held writes are due at once. Only the newest value goes out, so the file
    // passes from 1 to 3 and never holds the 2.
    store.setRetryDelay(0.0);
    EXPECT_TRUE(store.flushIfDue());
    EXPECT_FALSE(store.hasPendingWrites());
    store.close();
    EXPECT_EQ(PrefStore(dir.file()).getInt("k"), 3);
}

TEST(PrefStore, TwoCopiesOfTheGameShareOneStore) {
    TempDir dir;
    PrefStore first(dir.file());
    PrefStore second(dir.file());
    EXPECT_EQ(second.openReport().outcome, Outcome::opened);
    first.setRetryDelay(0.0);
    second.setRetryDelay(0.0);
    // Each store changes only its own key. If a save wrote back everything the store holds instead
    // of what changed, it could overwrite the other's newer value. The results aren't checked,
    // because a write that misses one save stays pending for a later one or for the close.
    for (int i = 0; i < 200; ++i) {
        first.setInt("a", i);
        second.setInt("b", i);
        first.save();
        second.save();
    }
    first.close();
    second.close();
    PrefStore store(dir.file());
    EXPECT_EQ(store.getInt("a"), 199);
    EXPECT_EQ(store.getInt("b"), 199);
}

TEST(PrefStore, StoreThatCannotBeWrittenSaysSoAndKeepsTrying) {
    TempDir dir;
    { PrefStore(dir.file()).setInt("k", 1); }
    // A directory with the name of the shared-memory file stops SQLite from creating that file,
    // which the write-ahead log needs. The store opens, but its commits fail for a reason that
    // waiting won't cure.
    fs::create_directory(dir.file() + "-shm");
    {
        resort::log::Capture log;
        PrefStore store(dir.file());
        ASSERT_NE(store.openReport().outcome, Outcome::unavailable) << store.openReport().message;
        store.setRetryDelay(0.0);
        store.setInt("k", 2);
        EXPECT_FALSE(store.save());
        EXPECT_FALSE(store.save());
        EXPECT_EQ(store.saveProblem().rfind("progress can't be saved: ", 0), 0u) << store.saveProblem();
        // The second save fails for the same reason and adds no line; saveProblem keeps the text
        // available for as long as the trouble lasts.
        EXPECT_EQ(log.count("progress can't be saved"), 1);
        EXPECT_EQ(log.count("with the next save"), 0);
        fs::remove(dir.file() + "-shm");
        // Once the obstacle is gone, the next try gets through.
        EXPECT_TRUE(store.save());
        EXPECT_TRUE(store.saveProblem().empty());
    }
    EXPECT_EQ(PrefStore(dir.file()).getInt("k"), 2);
}

TEST(PrefStore, SqlInTheFileNeverRunsInsideSaves) {
    TempDir dir;
    { PrefStore(dir.file()).setInt("k", 1); }
    // Either trigger would abort the statement that fires it. The two saves below cover both
    // paths, a changed key and a new one, so they succeed only if the store keeps triggers from
    // running.
    runSql(dir.file(),
           "CREATE TRIGGER block BEFORE UPDATE ON prefs BEGIN SELECT RAISE(ABORT, 'no saving'); END;"
           "CREATE TRIGGER block2 BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no saving'); END;");
    {
        PrefStore store(dir.file());
        store.setInt("k", 2);
        store.setInt("new", 3);
        EXPECT_TRUE(store.save());
    }
    PrefStore store(dir.file());
    EXPECT_EQ(store.getInt("k"), 2);
    EXPECT_EQ(store.getInt("new"), 3);
}

TEST(PrefStore, DurableSaveCommitsAndCostsNothingWhenAllIsFlushed) {
    TempDir dir;
    {
        PrefStore store(dir.file());
        store.setInt("Table2", 1);
        EXPECT_TRUE(store.saveDurable());
        EXPECT_FALSE(store.hasPendingWrites());
        // Re-buying at start-up writes the same flag again: nothing to save, nothing to flush.
        store.setInt("Table2", 1);
        EXPECT_FALSE(store.hasPendingWrites());
        // With nothing pending, a durable save still reports success.
        EXPECT_TRUE(store.saveDurable());
        store.setFloat("TotalMoney", 5.0f);
        EXPECT_TRUE(store.save());
        EXPECT_TRUE(store.saveDurable());  // flushes the ordinary commit before it
    }
    PrefStore store(dir.file());
    EXPECT_EQ(store.getInt("Table2"), 1);
    EXPECT_EQ(store.getFloat("TotalMoney"), 5.0f);
}

// A stream of saves (a balance drained every frame) costs one commit per window, and the file only ever
// holds whole commits: values written together are found together.
TEST(PrefStore, SaveSoonCommitsAStreamOncePerWindowAndNeverSplitsIt) {
    TempDir dir;
    const std::string path = dir.file();
    // Frames of 1/64 s keep the clock's sums exact.
    const double frameTime = 1.0 / 64.0;
    double clock = 0.0;
    PrefStore store(path);
    store.setClock([&clock] { return clock; });
    // Looks at what is committed in the file, not at the store's memory, which is already ahead
    // while writes are held. A key that isn't there yet counts as 0, so the sum below also holds
    // before the first payment is committed.
    auto stored = [&](const char* key) { return committedNumber(path, key).value_or(0.0); };

    // The first save after a quiet spell goes out at once.
    store.setFloat("TotalMoney", 1000.0f);
    EXPECT_TRUE(store.saveSoon());
    EXPECT_EQ(store.commitCount(), 1u);
    EXPECT_EQ(stored("TotalMoney"), 1000.0);

    // A frame-by-frame drain: the part payment and the balance it came from, saved together each frame.
    for (int frame = 1; frame <= 64; ++frame) {
        clock = frame * frameTime;
        store.setFloat("paid:Sunbed", static_cast<float>(frame));
        store.setFloat("TotalMoney", 1000.0f - static_cast<float>(frame));
        EXPECT_TRUE(store.saveSoon());
        // Held writes aren't a failure: both calls return true while the window is still open.
        EXPECT_TRUE(store.flushIfDue());
        // The sum is 1000 only if both values come from the same commit. Frame 13, for example,
        // stores 987 and 13; a commit of one without the other would break it.
        EXPECT_EQ(stored("TotalMoney") + stored("paid:Sunbed"), 1000.0) << frame;
        // What a killed game would lose: never more than one window of the drain.
        EXPECT_LE((frame - stored("paid:Sunbed")) * frameTime, PrefStore::saveWindowSeconds) << frame;
    }
    // The commits fall at frames 0, 13, 26, 39 and 52. Twelve frames are 0.1875 s, still inside
    // the window, and thirteen are about 0.203 s, just past it. Frame 65 would be the next, so
    // frames 53 to 64 are still held here.
    EXPECT_EQ(store.commitCount(), 5u) << "a second of drain: the first save and one per 13 frames";
    clock += 1.0;
    EXPECT_TRUE(store.flushIfDue());
    EXPECT_EQ(stored("paid:Sunbed"), 64.0) << "the last window goes out once it has passed";

    // Held writes go out with the next save of any kind, and at close.
    clock += 0.05;
    store.setFloat("TotalMoney", 5.0f);
    store.saveSoon();
    EXPECT_TRUE(store.hasPendingWrites());
    store.setInt("Sunbed", 1);
    // The durable save takes the held balance along with the new flag, so a purchase can't reach
    // the file without the payment that went before it.
    EXPECT_TRUE(store.saveDurable());
    EXPECT_EQ(stored("TotalMoney"), 5.0);
    clock += 0.05;
    store.setFloat("TotalMoney", 4.0f);
    store.saveSoon();
    // Only 0.05 s have passed since the durable save, so the 4 is still held and the file shows
    // the 5. The close then commits it without waiting for the window.
    EXPECT_EQ(stored("TotalMoney"), 5.0);
    store.close();
    EXPECT_EQ(stored("TotalMoney"), 4.0);

    // In memory nothing is worth holding back.
    PrefStore memory;
    memory.setClock([&clock] { return clock; });
    for (int i = 0; i < 3; ++i) {
        memory.setInt("k", i);
        memory.saveSoon();
        EXPECT_FALSE(memory.hasPendingWrites());
    }
}

TEST(PrefStore, RefusedStoreIsOneLineForTheAppToPrint) {
    TempDir dir;
    // A directory stands where the file should be. The store refuses it and reports it as
    // unavailable instead of moving it aside.
    fs::create_directory(dir.file());
    resort::log::Capture log;
    PrefStore store(dir.file());
    EXPECT_EQ(store.openReport().outcome, Outcome::unavailable);
    const std::string& message = store.openReport().message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_EQ(message.find("memory only"), std::string::npos);
    EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
    // The store itself logs nothing above debug level here. The app prints the message from the
    // report, so a warning as well would tell the player the same thing twice.
    for (const auto& [level, line] : log.lines()) EXPECT_EQ(level, resort::log::Level::debug) << line;
}
