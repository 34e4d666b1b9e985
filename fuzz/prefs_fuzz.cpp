// The preference store reads a file anyone can edit. The first byte picks what the rest is: the raw bytes
// of the file (0), or rows of any kind, type and value put into a well-formed file (1). Either way opening
// must succeed or refuse with one bounded line, and every value read back must be one play can produce.
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "platform/log.h"
#include "platform/prefs.h"

namespace fs = std::filesystem;

namespace {

// Made once per process and reused for each input. The process id keeps parallel fuzzers out of
// each other's files, and /dev/shm, where it exists, keeps the constant rewriting in memory.
const fs::path& workDir() {
    static const fs::path dir = [] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("resort-fuzz-prefs-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Reads the input front to back and never past its end: byte() gives 0 once it runs out and
// bytes() returns what is left, so at never exceeds size. With size 10 and at 7, bytes(8) returns
// 3 bytes.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string bytes(size_t n) {
        n = std::min(n, size - at);
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return s;
    }
};

// Each row is read as a key length byte, the key, a kind byte, a type byte and then the value: 8
// bytes for an integer or a double, a length byte and up to 31 bytes for text or a blob, nothing
// for null. Input that ends inside a row still makes a row, from zeros and shortened strings.
void writeRows(const std::string& path, Reader in) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // This only builds the input file, in one transaction without a journal: speed over safety here.
    sqlite3_exec(db,
                 "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
                 "CREATE TABLE prefs (key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN "
                 "('int','float','text')), value); PRAGMA ignore_check_constraints = ON;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs VALUES (?1, ?2, ?3);", -1, &insert, nullptr);
    static const char* kinds[] = {"int", "float", "text", "INT", "", "blob"};
    while (in.more()) {
        const std::string key = in.bytes(in.byte() % 16);
        const uint8_t kind = in.byte();
        // The top bit makes the key a blob and the other seven pick the kind: 0x83 gives a blob
        // key with kind "INT".
        if (kind & 0x80)
            sqlite3_bind_blob(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, kinds[(kind & 0x7f) % 6], -1, SQLITE_STATIC);
        const uint8_t type = in.byte() % 5;
        const std::string raw = in.bytes(type < 2 ? 8 : in.byte() % 32);
        if (type == 0) {
            // Zeroed first because raw may hold fewer than 8 bytes at the end of the input, and
            // the copy then fills only part of it.
            int64_t v = 0;
            std::memcpy(&v, raw.data(), raw.size());
            sqlite3_bind_int64(insert, 3, v);
        } else if (type == 1) {
            // Any bit pattern can come up here, infinities included; SQLite stores a NaN as null.
            double v = 0;
            std::memcpy(&v, raw.data(), raw.size());
            sqlite3_bind_double(insert, 3, v);
        } else if (type == 2) {
            sqlite3_bind_text(insert, 3, raw.data(), static_cast<int>(raw.size()), SQLITE_TRANSIENT);
        } else if (type == 3) {
            sqlite3_bind_blob(insert, 3, raw.data(), static_cast<int>(raw.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(insert, 3);
        }
        // The result is ignored: a row SQLite refuses is just left out, and a repeated key
        // replaces the earlier row.
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    // Must come before the close, since sqlite3_close refuses to close a connection with an
    // unfinalized statement.
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        resort::log::setLevel(resort::log::Level::off);
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const fs::path& dir = workDir();
    // Removes whatever the previous input left, side files included, so a result depends on the
    // current input alone.
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    const std::string path = (dir / "prefs.sqlite3").string();
    // Only the parity of the first byte counts, so 7 means rows just as 1 does. A lone even byte
    // gives an empty file. The temporary stream closes at the end of its statement, so the bytes
    // are written out before the store opens the path.
    if (data[0] % 2 == 0) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    } else {
        writeRows(path, Reader{data + 1, size - 1});
    }
    resort::PrefStore store(path);
    const std::string& message = store.openReport().message;
    if (message.size() > 600 || message.find('\n') != std::string::npos) std::abort();
    for (const resort::PrefEntry& e : store.allEntries()) {
        if (const float* f = std::get_if<float>(&e.value); f && !std::isfinite(*f)) std::abort();
    }
    // Runs whatever the open reported, so writing and saving are exercised after a refused file
    // too.
    store.setInt("fuzz", 1);
    store.save();
    return 0;
}
