// The diagnostic log: levelled lines to stderr and, on request, to a file. Plain functions only, so game
// code never sees the logging library.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace resort::log {

enum class Level { debug, info, warn, error, off };

void write(Level level, std::string_view message);
inline void debug(std::string_view message) {
    write(Level::debug, message);
}
inline void info(std::string_view message) {
    write(Level::info, message);
}
inline void warn(std::string_view message) {
    write(Level::warn, message);
}
inline void error(std::string_view message) {
    write(Level::error, message);
}

// Lines below this level are dropped everywhere (default: info).
void setLevel(Level level);
Level level();

// Also appends every line to `path` (created, with its directories, if missing). Returns false, and logs
// why, when the file cannot be opened; an empty path stops writing to the file.
bool toFile(const std::string& path);

// While a sink is set, lines that pass the level go to it instead of stderr (the file, if any, still gets
// them). An empty function restores stderr. Meant for tests and for tools that show the log themselves.
using Sink = std::function<void(Level, std::string_view)>;
void setSink(Sink sink);

const char* levelName(Level level);

// Collects the log lines for as long as it lives, at debug level and above, then restores the previous
// level and sends the log back to stderr.
class Capture {
  public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    const std::vector<std::pair<Level, std::string>>& lines() const { return lines_; }
    // How many captured lines contain `text`.
    int count(std::string_view text) const;
    void clear() { lines_.clear(); }

  private:
    std::vector<std::pair<Level, std::string>> lines_;
    Level previousLevel_;
};

}  // namespace resort::log
