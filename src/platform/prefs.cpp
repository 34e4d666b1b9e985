#include "platform/prefs.h"

#include <sqlite3.h>

#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/log.h"

namespace fs = std::filesystem;

namespace resort {
namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('int','float','text')), "
    "value);";
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value;";
// The two connections (saves, background copy) wait for each other's short locks rather than fail.
constexpr int kBusyTimeoutMs = 2000;

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Why a file cannot become the store: damaged files are moved aside, anything else is left alone.
struct OpenError {
    bool damaged = false;
    std::string reason;
};

bool isDamageCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

OpenError errorFrom(sqlite3* db, int code, const std::string& doing) {
    OpenError e;
    e.damaged = isDamageCode(code);
    e.reason = doing + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    return e;
}

std::string timestampForName() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

const char* columnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

std::string defaultPrefsPath() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    fs::path base;
    // Relative values are invalid by the XDG rules and are ignored.
    if (dataHome && dataHome[0] == '/') {
        base = dataHome;
    } else if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        base = fs::path(home) / ".local" / "share";
    } else {
        base = ".";
    }
    return (base / "beach-resort" / "prefs.sqlite3").string();
}

struct PrefStore::Db {
    sqlite3* db = nullptr;
    std::string path;
    Statement begin, commit, rollback, clear, upsert;

    // The background copy of the write-ahead log into the database, on its own connection, so that no
    // save waits for the disk's flush.
    std::thread checkpointer;
    std::mutex mutex;
    std::condition_variable wake;
    bool checkpointWanted = false;
    bool stopping = false;

    ~Db() {
        stopCheckpointer();
        // Statements go before the connection, or sqlite3_close refuses to close it.
        for (Statement* s : {&begin, &commit, &rollback, &clear, &upsert}) {
            sqlite3_finalize(s->stmt);
            s->stmt = nullptr;
        }
        sqlite3_close(db);
    }

    bool prepare(Statement& s, const char* sql) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s.stmt, nullptr) == SQLITE_OK;
    }

    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    int step(Statement& s) {
        const int rc = sqlite3_step(s.stmt);
        sqlite3_reset(s.stmt);
        return rc;
    }

    static int onCommit(void* self, sqlite3*, const char*, int frames) {
        if (frames >= walCheckpointFrames) static_cast<Db*>(self)->requestCheckpoint();
        return SQLITE_OK;
    }

    void requestCheckpoint() {
#ifdef __EMSCRIPTEN__
        // No threads in the browser build; its log is small (the page copies the file after a checkpoint).
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
#else
        {
            std::lock_guard<std::mutex> lock(mutex);
            checkpointWanted = true;
        }
        if (!checkpointer.joinable()) checkpointer = std::thread([this] { runCheckpointer(); });
        wake.notify_one();
#endif
    }

    void runCheckpointer() {
        sqlite3* conn = nullptr;
        if (sqlite3_open_v2(path.c_str(), &conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            log::warn("Preferences: cannot open a second connection for checkpoints: " +
                      std::string(sqlite3_errmsg(conn)));
            sqlite3_close(conn);
            return;
        }
        // A connection learns that the file is in WAL mode only on its first read.
        sqlite3_exec(conn, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(conn, kBusyTimeoutMs);
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return checkpointWanted || stopping; });
            if (stopping) break;
            checkpointWanted = false;
            lock.unlock();
            // Passive: copies what it can without waiting for the writer, which goes on appending. The log
            // starts over at the first save that finds it fully copied. Only when saves come so fast that
            // this never happens does a restarting copy hold the writer back once, to bound the file.
            int frames = 0;
            sqlite3_wal_checkpoint_v2(conn, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, nullptr);
            if (frames >= walHardLimitFrames)
                sqlite3_wal_checkpoint_v2(conn, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
            lock.lock();
        }
        lock.unlock();
        sqlite3_close(conn);
    }

    void stopCheckpointer() {
        if (!checkpointer.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        checkpointer.join();
    }

    // Full copy and truncation of the log.
    bool checkpointNow() {
        return sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
               SQLITE_OK;
    }
};

namespace {

// Checks that an open file holds a sound store of the expected shape (sets `error` when not). Returns true
// for a file with no tables at all, which the caller turns into a new store.
bool checkStore(sqlite3* db, OpenError& error) {
    {
        Statement check;
        int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check;", -1, &check.stmt, nullptr);
        if (rc != SQLITE_OK) {
            error = errorFrom(db, rc, "reading the file");
            return false;
        }
        rc = sqlite3_step(check.stmt);
        if (rc != SQLITE_ROW) {
            error = errorFrom(db, rc, "checking the file");
            return false;
        }
        const std::string verdict = columnText(check.stmt, 0);
        if (verdict != "ok") {
            error = {true, "integrity check failed: " + verdict};
            return false;
        }
    }
    struct Column {
        std::string name, type;
        int notNull, pk;
    };
    std::vector<Column> columns;
    {
        Statement info;
        sqlite3_prepare_v2(db, "PRAGMA table_info(prefs);", -1, &info.stmt, nullptr);
        int rc;
        while ((rc = sqlite3_step(info.stmt)) == SQLITE_ROW)
            columns.push_back({columnText(info.stmt, 1), lower(columnText(info.stmt, 2)),
                               sqlite3_column_int(info.stmt, 3), sqlite3_column_int(info.stmt, 5)});
        if (rc != SQLITE_DONE) {
            error = errorFrom(db, rc, "reading the table layout");
            return false;
        }
    }
    if (columns.empty()) {
        Statement count;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master;", -1, &count.stmt, nullptr);
        const int rc = sqlite3_step(count.stmt);
        if (rc != SQLITE_ROW) {
            error = errorFrom(db, rc, "reading the table list");
            return false;
        }
        if (sqlite3_column_int(count.stmt, 0) != 0) {
            error = {true, "an SQLite file without the prefs table"};
            return false;
        }
        return true;
    }
    const bool shapeOk = columns.size() == 3 && columns[0].name == "key" && columns[0].type == "text" &&
                         columns[0].pk == 1 && columns[1].name == "kind" && columns[1].type == "text" &&
                         columns[1].notNull == 1 && columns[1].pk == 0 && columns[2].name == "value" &&
                         columns[2].type.empty() && columns[2].pk == 0;
    if (!shapeOk) error = {true, "the prefs table has another layout"};
    return false;
}

// A stored row as a typed value; false for a row no writer of this store makes.
bool readRow(sqlite3_stmt* row, PrefValue& value) {
    const std::string kind = columnText(row, 1);
    const int type = sqlite3_column_type(row, 2);
    if (kind == "int") {
        if (type != SQLITE_INTEGER) return false;
        const sqlite3_int64 v = sqlite3_column_int64(row, 2);
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
        value = static_cast<int32_t>(v);
        return true;
    }
    if (kind == "float") {
        // SQLite keeps a NaN as NULL, so NULL is what a stored NaN reads back as.
        if (type == SQLITE_NULL) {
            value = std::numeric_limits<float>::quiet_NaN();
            return true;
        }
        if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return false;
        const double v = sqlite3_column_double(row, 2);
        if (std::isfinite(v) && std::fabs(v) > FLT_MAX) return false;
        value = static_cast<float>(v);
        return true;
    }
    if (kind == "text") {
        if (type != SQLITE_TEXT) return false;
        const char* text = columnText(row, 2);
        value = std::string(text, static_cast<size_t>(sqlite3_column_bytes(row, 2)));
        return true;
    }
    return false;
}

std::string asideName(const std::string& path) {
    const std::string base = path + ".damaged-" + timestampForName();
    std::string candidate = base;
    std::error_code ec;
    for (int n = 2; fs::exists(candidate, ec) && n < 1000; ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}

}  // namespace

PrefStore::PrefStore(const std::string& path) {
    report_.path = path;
    if (path.empty()) {
        report_.outcome = PrefOpenReport::Outcome::memory;
        report_.message = "Preferences: kept in memory only";
        return;
    }
    auto unavailable = [&](const std::string& why) {
        db_.reset();
        values_.clear();
        report_.outcome = PrefOpenReport::Outcome::unavailable;
        report_.message = "Preferences: cannot use " + path + " (" + why +
                          "); the file is left as it is and this run keeps its progress in memory only";
        log::error(report_.message);
    };

    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (ec) {
        unavailable("cannot create the directory " + parent.string() + ": " + ec.message());
        return;
    }

    // Opens the file and reads every row; the error tells a damaged file from one that is merely unusable.
    auto open = [&](OpenError& error, bool& created) -> bool {
        auto db = std::make_unique<Db>();
        db->path = path;
        int rc = sqlite3_open_v2(path.c_str(), &db->db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            error = errorFrom(db->db, rc, "opening");
            return false;
        }
        sqlite3_extended_result_codes(db->db, 1);
        created = checkStore(db->db, error);
        if (!error.reason.empty()) return false;
        // WAL with NORMAL sync survives a killed process; the automatic checkpoint is replaced by the
        // background one so a save never waits for a flush. The CHECK on `kind` is not evaluated for
        // this connection's writes, which bind only the three literal kinds: evaluating the IN list
        // builds a temporary table per write and made each save several times slower.
        sqlite3_busy_timeout(db->db, kBusyTimeoutMs);
        rc = sqlite3_exec(db->db, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            error = errorFrom(db->db, rc, "switching to write-ahead logging");
            return false;
        }
        // No journal size limit: a restarted log is overwritten in place, as truncating it inside a save
        // would cost a frame; checkpoint() truncates it where that does not matter.
        db->exec(
            "PRAGMA synchronous = NORMAL;"
            "PRAGMA wal_autocheckpoint = 0;"
            "PRAGMA ignore_check_constraints = ON;");
        sqlite3_wal_hook(db->db, &Db::onCommit, db.get());
        if (created && !db->exec(kCreateTable)) {
            error = errorFrom(db->db, sqlite3_errcode(db->db), "creating the table");
            return false;
        }
        if (!db->prepare(db->begin, "BEGIN IMMEDIATE;") || !db->prepare(db->commit, "COMMIT;") ||
            !db->prepare(db->rollback, "ROLLBACK;") || !db->prepare(db->clear, "DELETE FROM prefs;") ||
            !db->prepare(db->upsert, kUpsert)) {
            error = errorFrom(db->db, sqlite3_errcode(db->db), "preparing statements");
            return false;
        }
        Statement select;
        sqlite3_prepare_v2(db->db, "SELECT key, kind, value FROM prefs;", -1, &select.stmt, nullptr);
        int skipped = 0;
        values_.clear();
        while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
            PrefValue value;
            if (sqlite3_column_type(select.stmt, 0) != SQLITE_TEXT || !readRow(select.stmt, value)) {
                ++skipped;
                continue;
            }
            const char* key = columnText(select.stmt, 0);
            values_.emplace(std::string(key, static_cast<size_t>(sqlite3_column_bytes(select.stmt, 0))),
                            std::move(value));
        }
        if (rc != SQLITE_DONE) {
            error = errorFrom(db->db, rc, "reading the keys");
            return false;
        }
        if (skipped > 0)
            log::warn("Preferences: " + path + " has " + std::to_string(skipped) +
                      " row(s) whose value does not match its kind; they are ignored");
        db_ = std::move(db);
        return true;
    };

    OpenError error;
    bool created = false;
    if (open(error, created)) {
        report_.outcome = created ? PrefOpenReport::Outcome::created : PrefOpenReport::Outcome::opened;
        report_.message = "Preferences: " + std::string(created ? "created " : "opened ") + path + " (" +
                          std::to_string(values_.size()) + " keys)";
        log::debug(report_.message);
        return;
    }
    if (!error.damaged) {
        unavailable(error.reason);
        return;
    }

    values_.clear();
    const std::string aside = asideName(path);
    fs::rename(path, aside, ec);
    if (ec) {
        unavailable(error.reason + "; moving it aside failed: " + ec.message());
        return;
    }
    // The log and index belong with the file they were written for; a new store must not replay them.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(path + suffix, ignored)) fs::rename(path + suffix, aside + suffix, ignored);
    }
    report_.movedTo = aside;
    OpenError again;
    if (!open(again, created)) {
        unavailable(again.reason);
        return;
    }
    report_.outcome = PrefOpenReport::Outcome::movedAside;
    report_.message = "Preferences: " + path + " is not a valid store (" + error.reason + "); moved it to " +
                      aside + " and started an empty store";
    log::warn(report_.message);
}

PrefStore::~PrefStore() {
    close();
}

const PrefValue* PrefStore::find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool PrefStore::hasKey(std::string_view key) const {
    return find(key) != nullptr;
}

int32_t PrefStore::getInt(std::string_view key) const {
    const PrefValue* v = find(key);
    const int32_t* i = v ? std::get_if<int32_t>(v) : nullptr;
    return i ? *i : 0;
}

float PrefStore::getFloat(std::string_view key) const {
    const PrefValue* v = find(key);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : 0.0f;
}

std::string PrefStore::getString(std::string_view key) const {
    const PrefValue* v = find(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string();
}

void PrefStore::setValue(std::string_view key, PrefValue value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        it = values_.emplace(std::string(key), std::move(value)).first;
    } else {
        it->second = std::move(value);
    }
    if (dirty_.find(key) == dirty_.end()) dirty_.emplace(it->first);
}

void PrefStore::setInt(std::string_view key, int32_t value) {
    setValue(key, value);
}
void PrefStore::setFloat(std::string_view key, float value) {
    setValue(key, value);
}
void PrefStore::setString(std::string_view key, std::string_view value) {
    setValue(key, std::string(value));
}

void PrefStore::deleteAll() {
    values_.clear();
    dirty_.clear();
    clearPending_ = true;
}

bool PrefStore::save() {
    if (!hasPendingWrites()) return true;
    if (!db_) {
        if (report_.outcome != PrefOpenReport::Outcome::memory) return false;
        dirty_.clear();
        clearPending_ = false;
        return true;
    }
    Db& d = *db_;
    auto fail = [&](const char* doing) {
        if (!saveFailed_)
            log::error(std::string("Preferences: saving failed while ") + doing + ": " +
                       sqlite3_errmsg(d.db) + "; the changes stay pending and are saved with the next save");
        saveFailed_ = true;
        if (!sqlite3_get_autocommit(d.db)) d.step(d.rollback);
        return false;
    };
    if (d.step(d.begin) != SQLITE_DONE) return fail("starting");
    if (clearPending_ && d.step(d.clear) != SQLITE_DONE) return fail("deleting all keys");
    for (const std::string& key : dirty_) {
        const PrefValue& value = values_.find(key)->second;
        sqlite3_stmt* s = d.upsert.stmt;
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (const int32_t* i = std::get_if<int32_t>(&value)) {
            sqlite3_bind_text(s, 2, "int", 3, SQLITE_STATIC);
            sqlite3_bind_int(s, 3, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            sqlite3_bind_text(s, 2, "float", 5, SQLITE_STATIC);
            sqlite3_bind_double(s, 3, static_cast<double>(*f));
        } else {
            const std::string& text = std::get<std::string>(value);
            sqlite3_bind_text(s, 2, "text", 4, SQLITE_STATIC);
            sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        if (d.step(d.upsert) != SQLITE_DONE) return fail("writing a key");
    }
    if (d.step(d.commit) != SQLITE_DONE) return fail("committing");
    dirty_.clear();
    clearPending_ = false;
    saveFailed_ = false;
    ++commits_;
    return true;
}

bool PrefStore::checkpoint() {
    return db_ && db_->checkpointNow();
}

void PrefStore::close() {
    if (!db_) return;
    save();
    db_->stopCheckpointer();
    db_->checkpointNow();
    db_.reset();
}

std::vector<PrefEntry> PrefStore::allEntries() const {
    std::vector<PrefEntry> entries;
    entries.reserve(values_.size());
    for (const auto& [key, value] : values_) entries.push_back({key, value});
    return entries;
}

}  // namespace resort
