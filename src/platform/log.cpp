/*
 * Sends every message through one spdlog logger held, with its sinks and level, in a single shared
 * State. The public functions that touch it take its mutex; changing the file or the user's
 * function replaces a sink and rebuilds the logger's list. Because write() holds that mutex while
 * the sinks run, a user function must not call back into the logging functions that lock it, or it
 * would deadlock. Capture is built on the same calls.
 */
#include "platform/log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <memory>
#include <mutex>

namespace resort::log {
namespace {

spdlog::level::level_enum toSpd(Level level) {
    switch (level) {
        case Level::debug:
            return spdlog::level::debug;
        case Level::info:
            return spdlog::level::info;
        case Level::warn:
            return spdlog::level::warn;
        case Level::error:
            return spdlog::level::err;
        case Level::off:
            break;
    }
    return spdlog::level::off;
}

// spdlog has more levels than Level, so trace folds into debug and critical into error.
Level fromSpd(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::trace:
        case spdlog::level::debug:
            return Level::debug;
        case spdlog::level::info:
            return Level::info;
        case spdlog::level::warn:
            return Level::warn;
        case spdlog::level::err:
        case spdlog::level::critical:
            return Level::error;
        default:
            return Level::off;
    }
}

// Forwards to the user's function; swapped out for stderr while such a function is set.
class FunctionSink final : public spdlog::sinks::base_sink<std::mutex> {
  public:
    explicit FunctionSink(Sink fn) : fn_(std::move(fn)) {}

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // The view points into spdlog's message, so a function that keeps the text past this call
        // must copy it.
        fn_(fromSpd(msg.level), std::string_view(msg.payload.data(), msg.payload.size()));
    }
    void flush_() override {}

  private:
    Sink fn_;
};

struct State {
    std::mutex mutex;
    std::shared_ptr<spdlog::sinks::sink> console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    std::shared_ptr<spdlog::sinks::sink> user;  // replaces the console while set
    std::shared_ptr<spdlog::sinks::sink> file;
    std::shared_ptr<spdlog::logger> logger = std::make_shared<spdlog::logger>("resort");
    Level level = Level::info;

    State() {
        console->set_pattern("[%H:%M:%S.%e] [%l] %v");
        rebuild();
    }

    // Called with the mutex held (or from the constructor).
    void rebuild() {
        // This is the logger's own list, which spdlog does not lock; the State mutex keeps write()
        // from walking it while it changes.
        auto& sinks = logger->sinks();
        sinks.clear();
        sinks.push_back(user ? user : console);
        if (file) sinks.push_back(file);
        logger->set_level(toSpd(level));
        // Every line reaches the file at once: a crash right after a message must not lose it.
        logger->flush_on(spdlog::level::trace);
    }
};

State& state() {
    // Built on first use, so messages from other static initialisers work too.
    static State s;
    return s;
}

}  // namespace

void write(Level level, std::string_view message) {
    // As a message level, off would rank above every threshold and be printed even with logging
    // off.
    if (level == Level::off) return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.logger->log(toSpd(level), spdlog::string_view_t(message.data(), message.size()));
}

void setLevel(Level level) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.level = level;
    s.logger->set_level(toSpd(level));
}

Level level() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.level;
}

bool toFile(const std::string& path) {
    State& s = state();
    std::shared_ptr<spdlog::sinks::sink> file;
    if (!path.empty()) {
        try {
            // Opened before the mutex is taken, because the failure path calls write(), which
            // locks it. A failed open leaves the current file sink in place.
            file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path);
            file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
        } catch (const std::exception& e) {
            write(Level::error, "cannot write the log to " + path + ": " + e.what());
            return false;
        }
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    // Null for an empty path, which ends logging to a file.
    s.file = std::move(file);
    s.rebuild();
    return true;
}

void setSink(Sink sink) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // An empty function clears the user sink, and rebuild() then brings the console back.
    s.user = sink ? std::make_shared<FunctionSink>(std::move(sink)) : nullptr;
    s.rebuild();
}

const char* levelName(Level level) {
    switch (level) {
        case Level::debug:
            return "debug";
        case Level::info:
            return "info";
        case Level::warn:
            return "warn";
        case Level::error:
            return "error";
        case Level::off:
            break;
    }
    return "off";
}

// The member initialiser saves the level before the body lowers it to debug. The function given to
// setSink() holds this object's address.
Capture::Capture() : previousLevel_(level()) {
    setSink([this](Level lv, std::string_view text) { lines_.emplace_back(lv, std::string(text)); });
    setLevel(Level::debug);
}

Capture::~Capture() {
    // Removed before lines_ is destroyed, since the function appends to it. This restores the
    // console, not a sink set earlier, so captures do not nest.
    setSink(nullptr);
    setLevel(previousLevel_);
}

int Capture::count(std::string_view text) const {
    int n = 0;
    for (const auto& line : lines_)
        if (line.second.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace resort::log
