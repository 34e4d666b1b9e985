#include "platform/prefs.h"

#include <sqlite3.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include "platform/excerpt.h"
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
// Opening and quitting may wait for another program's lock; a save during play waits only briefly and
// leaves its writes pending for a later try, so that a store held elsewhere never stalls a frame.
constexpr int kOpenBusyTimeoutMs = 2000;
constexpr int kSaveBusyTimeoutMs = 2;

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool isBusyCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Settings every connection to the store gets before its first statement: the busy wait, and no part of
// the file (triggers, views, a crafted schema) may run SQL of its own inside the game's writes.
void configure(sqlite3* db, int busyMs) {
    sqlite3_busy_timeout(db, busyMs);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // A connection to a file that turns out not to be the store must not copy a log into it on close.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The store's identity, kept in the file header's application id and rewritten by every save, so that
// every transaction in the write-ahead log starts with a copy of the header that names the store.
uint32_t newStoreId() {
    std::random_device device;
    uint32_t id = 0;
    while (id == 0) id = device();
    return id;
}

// Reads `size` bytes at `offset`; false when the file is shorter.
bool readAt(const std::string& path, std::streamoff offset, unsigned char* out, size_t size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(offset);
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
    return in.gcount() == static_cast<std::streamsize>(size);
}

// Whether the write-ahead log next to `path` was written for it. Only a log whose first valid frame is the
// header page with another store's identity (or a log of another page size, or a log without header
// frame for a store that has an identity) counts as foreign; a store without identity (written before
// stores had one) accepts its log as it always did.
bool logIsForeign(const std::string& path) {
    unsigned char header[100];
    if (!readAt(path, 0, header, sizeof header)) return false;
    const uint32_t storeId = bigEndian32(header + 68);
    if (storeId == 0) return false;
    uint32_t pageSize = (uint32_t{header[16]} << 8) | header[17];
    if (pageSize == 1) pageSize = 65536;
    const std::string wal = path + "-wal";
    unsigned char walHeader[32];
    unsigned char frame[24];
    if (!readAt(wal, 0, walHeader, sizeof walHeader)) return false;
    const uint32_t magic = bigEndian32(walHeader);
    if (magic != 0x377f0682 && magic != 0x377f0683) return false;  // SQLite ignores such a file
    if (!readAt(wal, 32, frame, sizeof frame)) return false;       // no frames
    if (bigEndian32(frame + 8) != bigEndian32(walHeader + 16) ||
        bigEndian32(frame + 12) != bigEndian32(walHeader + 20))
        return false;  // the first frame is stale: the log holds nothing SQLite would apply
    if (bigEndian32(walHeader + 8) != pageSize || bigEndian32(frame) != 1) return true;
    unsigned char id[4];
    if (!readAt(wal, 32 + 24 + 68, id, sizeof id)) return false;
    return bigEndian32(id) != storeId;
}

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
    e.reason = doing + ": " + excerpt(db ? sqlite3_errmsg(db) : sqlite3_errstr(code), 160);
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
    uint32_t id = 0;  // the store's identity (see newStoreId)
    Statement begin, commit, rollback, clear, upsert, stamp, syncFull, syncNormal;

    // The background copy of the write-ahead log into the database, on its own connection, so that no
    // save waits for the disk's flush.
    std::thread checkpointer;
    std::mutex mutex;
    std::condition_variable wake;
    bool checkpointWanted = false;
    bool stopping = false;
    // Set while the background copy runs: a save it holds back is this store's own business, to be tried
    // again with the next save, not another program's lock.
    std::atomic<bool> copying{false};

    ~Db() {
        stopCheckpointer();
        // Statements go before the connection, or sqlite3_close refuses to close it.
        for (Statement* s : {&begin, &commit, &rollback, &clear, &upsert, &stamp, &syncFull, &syncNormal}) {
            sqlite3_finalize(s->stmt);
            s->stmt = nullptr;
        }
        sqlite3_close(db);
    }

    bool prepare(Statement& s, const char* sql) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s.stmt, nullptr) == SQLITE_OK;
    }

    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    std::string stampSql() const {
        return "PRAGMA application_id = " + std::to_string(static_cast<int32_t>(id)) + ";";
    }

    // The statements every save runs; `withTable` once the prefs table exists.
    bool prepareSaves(bool withTable) {
        if (!begin.stmt && (!prepare(begin, "BEGIN IMMEDIATE;") || !prepare(commit, "COMMIT;") ||
                            !prepare(rollback, "ROLLBACK;") || !prepare(stamp, stampSql().c_str()) ||
                            !prepare(syncFull, "PRAGMA synchronous = FULL;") ||
                            !prepare(syncNormal, "PRAGMA synchronous = NORMAL;")))
            return false;
        return !withTable || (prepare(clear, "DELETE FROM prefs;") && prepare(upsert, kUpsert));
    }

    // Settings of the saving connection. No journal size limit: a restarted log is overwritten in place, as
    // truncating it inside a save would cost a frame; checkpoint() truncates it where that does not matter.
    void setUpSaving() {
        exec("PRAGMA ignore_check_constraints = ON;");
        exec("PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 0;");
        sqlite3_wal_hook(db, &Db::onCommit, this);
    }

    // A second try at a store that refused writes (a read-only or unusable index file that has since been
    // fixed): SQLite keeps a connection in the mode it found the file in, so only a new one can tell. Null
    // when the file cannot be opened at all.
    static std::unique_ptr<Db> reopen(const std::string& path, uint32_t id) {
        auto d = std::make_unique<Db>();
        d->path = path;
        d->id = id;
        if (sqlite3_open_v2(path.c_str(), &d->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK)
            return nullptr;
        configure(d->db, kSaveBusyTimeoutMs);
        // Still read-only or without its log: the saves say so, as before.
        d->exec("PRAGMA journal_mode = WAL;");
        d->setUpSaving();
        if (!d->prepareSaves(true)) return nullptr;
        return d;
    }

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
                      excerpt(sqlite3_errmsg(conn), 160));
            sqlite3_close(conn);
            return;
        }
        configure(conn, kOpenBusyTimeoutMs);
        // A connection learns that the file is in WAL mode only on its first read.
        sqlite3_exec(conn, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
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
            copying = true;
            sqlite3_wal_checkpoint_v2(conn, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, nullptr);
            if (frames >= walHardLimitFrames)
                sqlite3_wal_checkpoint_v2(conn, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
            copying = false;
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
        // A row that breaks the table's own rules (a NULL or unknown kind) is the reader's business: it
        // skips that row. Anything else the check reports is damage.
        std::string problems;
        int count = 0;
        while ((rc = sqlite3_step(check.stmt)) == SQLITE_ROW) {
            const std::string verdict = columnText(check.stmt, 0);
            if (verdict == "ok" || verdict.rfind("NULL value in prefs.", 0) == 0) continue;
            if (count++ == 0) problems = verdict;
        }
        if (rc != SQLITE_DONE) {
            error = errorFrom(db, rc, "checking the file");
            return false;
        }
        if (count > 0) {
            error = {true, "integrity check failed: " + excerpt(problems, 120) +
                               (count > 1 ? " (and " + std::to_string(count - 1) + " more)" : "")};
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
        // SQLite keeps a NaN as NULL. No play produces a NaN or an infinite number, and one read back
        // would stick to the balance forever, so they count as absent like any other impossible row.
        if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return false;
        const double v = sqlite3_column_double(row, 2);
        if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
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

std::string asideName(const std::string& path, const char* what = ".damaged-") {
    const std::string base = path + what + timestampForName();
    std::string candidate = base;
    std::error_code ec;
    for (int n = 2; fs::exists(candidate, ec) && n < 1000; ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}

// Moves the log and its index next to `aside`; false when a file that exists could not be moved.
bool moveLogAside(const std::string& path, const std::string& aside) {
    bool moved = true;
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ec;
        if (fs::symlink_status(path + suffix, ec).type() == fs::file_type::not_found) continue;
        fs::rename(path + suffix, aside + suffix, ec);
        if (ec) moved = false;
    }
    return moved;
}

}  // namespace

PrefStore::PrefStore(const std::string& path) {
    report_.path = path;
    if (path.empty()) {
        report_.outcome = PrefOpenReport::Outcome::memory;
        report_.message = "Preferences: kept in memory only";
        return;
    }
    const std::string shown = excerpt(path, 200);
    // The app refuses to run on such a store and says so itself.
    auto unavailable = [&](const std::string& why) {
        db_.reset();
        values_.clear();
        report_.outcome = PrefOpenReport::Outcome::unavailable;
        report_.message = "cannot use the progress store " + shown + " (" + why + "); it is left as it is";
        log::debug(report_.message);
    };

    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (ec) {
        unavailable("cannot create the directory " + excerpt(parent.string(), 200) + ": " + ec.message());
        return;
    }
    const fs::file_type type = fs::status(path, ec).type();
    if (type != fs::file_type::not_found && type != fs::file_type::regular) {
        unavailable("it is not a regular file");
        return;
    }

    // A log written for another file would replace this store's rows with that file's: move it aside
    // before SQLite sees it.
    if (logIsForeign(path)) {
        const std::string aside = asideName(path, ".foreign-log-");
        if (!moveLogAside(path, aside)) {
            unavailable("its write-ahead log belongs to another file and cannot be moved aside");
            return;
        }
        report_.logMovedTo = aside + "-wal";
    }

    std::string writeProblem;
    // Opens the file and reads every row; the error tells a damaged file from one that is merely unusable.
    auto open = [&](OpenError& error, bool& created) -> bool {
        auto db = std::make_unique<Db>();
        db->path = path;
        int rc = sqlite3_open_v2(path.c_str(), &db->db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (db->db) configure(db->db, kOpenBusyTimeoutMs);
        if (rc != SQLITE_OK) {
            error = errorFrom(db->db, rc, "opening");
            return false;
        }
        // The table's CHECK on `kind` is left to the reader, which skips rows of another kind: neither the
        // integrity check nor this connection's writes (which bind only the three literal kinds) evaluate
        // it. Evaluating the IN list builds a temporary table per write and made each save several times
        // slower.
        sqlite3_exec(db->db, "PRAGMA ignore_check_constraints = ON;", nullptr, nullptr, nullptr);
        created = checkStore(db->db, error);
        if (!error.reason.empty()) return false;
        const bool readOnly = sqlite3_db_readonly(db->db, "main") == 1;
        if (readOnly) {
            writeProblem = "the file is read-only";
        } else {
            // WAL with NORMAL sync survives a killed process; the automatic checkpoint is replaced by the
            // background one so a save never waits for a flush.
            rc = sqlite3_exec(db->db, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                if (isDamageCode(rc)) {
                    error = errorFrom(db->db, rc, "switching to write-ahead logging");
                    return false;
                }
                writeProblem = excerpt(sqlite3_errmsg(db->db), 160);
            }
        }
        db->setUpSaving();
        {
            Statement read;
            if (sqlite3_prepare_v2(db->db, "PRAGMA application_id;", -1, &read.stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(read.stmt) == SQLITE_ROW)
                db->id = static_cast<uint32_t>(sqlite3_column_int64(read.stmt, 0));
        }
        const bool newId = db->id == 0;
        if (newId) db->id = newStoreId();
        if (!db->prepareSaves(false)) {
            error = errorFrom(db->db, sqlite3_errcode(db->db), "preparing statements");
            return false;
        }
        if ((created || newId) && writeProblem.empty()) {
            // The table and the identity in one transaction: the log's first frame then names the store.
            const std::string sql =
                std::string("BEGIN IMMEDIATE;") + (created ? kCreateTable : "") + db->stampSql() + "COMMIT;";
            rc = sqlite3_exec(db->db, sql.c_str(), nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                if (created) {
                    error = errorFrom(db->db, rc, "creating the table");
                    return false;
                }
                if (!sqlite3_get_autocommit(db->db)) db->exec("ROLLBACK;");
                if (!isBusyCode(rc)) writeProblem = excerpt(sqlite3_errmsg(db->db), 160);
            } else if (!created) {
                // An older store's log holds transactions without the identity: start the log afresh.
                db->checkpointNow();
            }
        }
        if (!db->prepareSaves(true)) {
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
            log::warn("Preferences: " + shown + " has " + std::to_string(skipped) +
                      " row(s) of an unknown kind or with a value no play produces; they are ignored");
        sqlite3_busy_timeout(db->db, kSaveBusyTimeoutMs);
        db_ = std::move(db);
        return true;
    };

    OpenError error;
    bool created = false;
    bool opened = open(error, created);
    if (!opened && error.damaged) {
        values_.clear();
        const std::string aside = asideName(path);
        fs::rename(path, aside, ec);
        if (ec) {
            unavailable(error.reason + "; moving it aside failed: " + ec.message());
            return;
        }
        // The log and index belong with the file they were written for; a new store must not replay them.
        moveLogAside(path, aside);
        report_.movedTo = aside;
        OpenError again;
        if (!open(again, created)) {
            unavailable(again.reason);
            return;
        }
        report_.outcome = PrefOpenReport::Outcome::movedAside;
        report_.message = "Preferences: " + shown + " is not a valid store (" + error.reason +
                          "); moved it to " + excerpt(aside, 200) + " and started an empty store";
        log::warn(report_.message);
    } else if (!opened) {
        unavailable(error.reason);
        return;
    } else {
        report_.outcome = created ? PrefOpenReport::Outcome::created : PrefOpenReport::Outcome::opened;
        report_.message = "Preferences: " + std::string(created ? "created " : "opened ") + shown + " (" +
                          std::to_string(values_.size()) + " keys)";
        log::debug(report_.message);
    }
    if (!report_.logMovedTo.empty()) {
        const std::string line = "Preferences: the write-ahead log next to " + shown +
                                 " was written for another file; moved it to " +
                                 excerpt(report_.logMovedTo, 200) + " unread";
        report_.message = line;
        log::warn(line);
    }
    if (!writeProblem.empty()) {
        saveFailed_ = true;
        reportProblem(writeProblem, false);
    }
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
        // The same value again (a station re-bought at start-up) leaves nothing to save.
        if (it->second == value) return;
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

bool PrefStore::forget(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return false;
    if (const auto d = dirty_.find(key); d != dirty_.end()) dirty_.erase(d);
    values_.erase(it);
    return true;
}

bool PrefStore::save() {
    return commit(false, false);
}

bool PrefStore::saveDurable() {
    return commit(true, false);
}

bool PrefStore::saveSoon() {
    // A failing store keeps its own retry rhythm, which save() follows.
    if (!db_ || saveFailed_ || commits_ == 0 || now() - lastCommitAt_ >= saveWindowSeconds)
        return commit(false, false);
    if (hasPendingWrites()) held_ = true;
    return true;
}

double PrefStore::now() const {
    return clock_ ? clock_() : monotonicSeconds();
}

void PrefStore::setClock(Clock clock) {
    clock_ = std::move(clock);
}

void PrefStore::setRetryDelay(double seconds) {
    retryDelaySeconds_ = seconds;
    nextAttempt_ = std::min(nextAttempt_, now() + seconds);
}

bool PrefStore::flushIfDue() {
    if (!db_) return true;
    if (saveFailed_) {
        if (now() < nextAttempt_) return false;
        return commit(false, false);
    }
    if (!held_) return true;
    if (!hasPendingWrites()) {
        held_ = false;
        return true;
    }
    if (now() - lastCommitAt_ < saveWindowSeconds) return true;
    return commit(false, false);
}

void PrefStore::reportProblem(const std::string& reason, bool busy) {
    if (busy) {
        // Another program (or another copy of the game) holds the write lock: normally a moment's wait.
        if (!busyReported_)
            log::warn("Preferences: " + excerpt(report_.path, 200) +
                      " is busy in another program; saving again shortly");
        busyReported_ = true;
        return;
    }
    const std::string line = "progress can't be saved: " + reason + "; the game keeps trying";
    if (saveProblem_.empty()) log::error(line);
    saveProblem_ = line;
}

bool PrefStore::commit(bool durable, bool force) {
    if (!hasPendingWrites() && !(durable && unsynced_ && !saveFailed_)) return true;
    if (!db_) {
        if (report_.outcome != PrefOpenReport::Outcome::memory) return false;
        dirty_.clear();
        clearPending_ = false;
        return true;
    }
    if (saveFailed_ && !force && now() < nextAttempt_) return false;
    if (!saveProblem_.empty()) {
        // Only a connection opened after every other one of this process has closed sees the file anew.
        const std::string path = db_->path;
        const uint32_t id = db_->id;
        db_.reset();
        db_ = Db::reopen(path, id);
        if (!db_) {
            nextAttempt_ = now() + retryDelaySeconds_;
            return false;
        }
    }
    return transact(durable, true);
}

bool PrefStore::transact(bool durable, bool mayRetry) {
    Db& d = *db_;
    auto fail = [&](const char* doing) {
        const int code = sqlite3_extended_errcode(d.db);
        const std::string reason = std::string(doing) + ": " + excerpt(sqlite3_errmsg(d.db), 160);
        if (!sqlite3_get_autocommit(d.db)) d.step(d.rollback);
        if (durable) d.step(d.syncNormal);
        saveFailed_ = true;
        const bool busy = isBusyCode(code);
        if (busy && d.copying) {
            nextAttempt_ = 0.0;
            return false;
        }
        nextAttempt_ = now() + retryDelaySeconds_;
        // A full disk: the log is the one file here that can give space back, and keeps the space it
        // grew to until it is truncated. Then the save gets one more try at once.
        if (!busy && d.checkpointNow() && mayRetry) return transact(durable, false);
        reportProblem(reason, busy);
        return false;
    };
    if (durable && d.step(d.syncFull) != SQLITE_DONE) return fail("asking for a flushed commit");
    if (d.step(d.begin) != SQLITE_DONE) return fail("starting");
    if (d.step(d.stamp) != SQLITE_DONE) return fail("marking the file");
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
    if (durable) d.step(d.syncNormal);
    unsynced_ = !durable;
    dirty_.clear();
    clearPending_ = false;
    saveFailed_ = false;
    held_ = false;
    lastCommitAt_ = now();
    ++commits_;
    if (durable) ++durableCommits_;
    busyReported_ = false;
    if (!saveProblem_.empty()) {
        saveProblem_.clear();
        log::info("Preferences: progress is being saved again");
    }
    return true;
}

bool PrefStore::checkpoint() {
    if (!db_ || !db_->checkpointNow()) return false;
    unsynced_ = false;
    return true;
}

void PrefStore::close() {
    if (!db_) return;
    db_->stopCheckpointer();
    // Quitting may wait for a lock, and truncating the log first leaves room for the last save on a disk
    // that is nearly full.
    sqlite3_busy_timeout(db_->db, kOpenBusyTimeoutMs);
    db_->checkpointNow();
    commit(false, true);
    db_->checkpointNow();
    sqlite3_db_config(db_->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    db_.reset();
}

std::vector<PrefEntry> PrefStore::allEntries() const {
    std::vector<PrefEntry> entries;
    entries.reserve(values_.size());
    for (const auto& [key, value] : values_) entries.push_back({key, value});
    return entries;
}

}  // namespace resort
