// A run's course in game time, for seeing how the economy grows: one CSV row every 10 s of game time
// (game time, balance, stations bought, customers alive, customers served), numbers in the C form.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/object.h"

namespace resort {

class Engine;
class Scene;
class Table;

class Timeline {
  public:
    static constexpr double kInterval = 10.0;
    static constexpr const char* kHeader = "time,balance,stations_bought,customers_alive,customers_served";

    // One line naming the file when it cannot be written, checked before anything runs.
    static std::string checkPath(const std::string& path);

    // Replaces the file and writes the header; throws std::runtime_error naming the path.
    explicit Timeline(const std::string& path);

    // Call before the first frame and after every frame: counts the servings that ended and writes a row
    // whenever game time reaches the next 10 s mark.
    void sample(const Engine& engine);
    // Flushes the file; throws std::runtime_error naming the path when it could not be written.
    void close();

  private:
    struct Watch {
        Ref<Table> table;
        bool drink = false;
        bool food = false;
    };
    void watch(const Scene& scene);
    void writeRow(const Engine& engine);

    std::string path_;
    std::ofstream out_;
    const Scene* scene_ = nullptr;
    std::vector<Watch> watched_;
    double nextRow_ = 0.0;
    int64_t served_ = 0;
};

}  // namespace resort
