// Test and benchmark support: a fresh folder under /tmp, removed with everything in it when done.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace resort::test {

class TempDir {
  public:
    // `tag` names the folder (/tmp/resort-<tag>-XXXXXX) so a leftover says who made it.
    explicit TempDir(const std::string& tag = "test") {
        std::string pattern = "/tmp/resort-" + tag + "-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder like " + pattern);
        path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // A path inside the folder; the file itself is not created.
    std::string file(const std::string& name = "prefs.sqlite3") const { return (path / name).string(); }

    std::filesystem::path path;
};

}  // namespace resort::test
