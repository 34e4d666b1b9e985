/*
 * Turns the per-frame state of the game into CSV rows at fixed steps of game time. Each sample
 * first makes sure the stations of the current scene are watched, then compares their flags with
 * those of the previous sample to count servings, and last writes the rows that are due, so a row
 * includes the servings that ended in its own frame.
 */
#include "app/timeline.h"

#include <unistd.h>

#include <filesystem>
#include <locale>
#include <stdexcept>

#include "core/game_manager.h"
#include "platform/engine.h"
#include "platform/numtext.h"
#include "platform/scene.h"
#include "stations/table.h"

namespace resort {

namespace {

// Rows fall on frames whose summed time lands a hair either side of the mark.
constexpr double kMarkTolerance = 1e-6;

}  // namespace

// Returns an empty string when the path can be used.
std::string Timeline::checkPath(const std::string& path) {
    namespace fs = std::filesystem;
    // Passing an error code keeps the filesystem queries from throwing; a failed query counts as a
    // no.
    std::error_code ec;
    if (path.empty()) return "resort: --timeline needs a file name";
    if (fs::is_directory(path, ec)) return "resort: --timeline " + path + " is a folder, not a file";
    const fs::path parent = fs::path(path).parent_path();
    const std::string folder = parent.empty() ? "." : parent.string();
    if (!fs::is_directory(folder, ec)) return "resort: --timeline " + path + ": no folder " + folder;
    // An existing file must itself be writable, while a new one needs write access to its folder.
    if (fs::exists(path, ec) ? ::access(path.c_str(), W_OK) != 0 : ::access(folder.c_str(), W_OK) != 0)
        return "resort: --timeline " + path + " cannot be written";
    return {};
}

Timeline::Timeline(const std::string& path) : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
    if (!out_) throw std::runtime_error("cannot write the timeline " + path);
    // The classic locale keeps digit grouping out of the plain integers in a row.
    out_.imbue(std::locale::classic());
    out_ << kHeader << '\n';
}

void Timeline::watch(const Scene& scene) {
    scene_ = &scene;
    watched_.clear();
    std::vector<Table*> tables;
    scene.findObjectsOfType(tables, true);
    // The flags start from the station's present state, so a serving already under way is counted
    // when it ends.
    for (Table* t : tables) watched_.push_back(Watch{Ref<Table>(t), t->isDrink, t->isFastFood});
}

void Timeline::sample(const Engine& engine) {
    const Scene* scene = engine.scene();
    if (scene != scene_) {
        if (scene) watch(*scene);
        scene_ = scene;
    }
    // A serving ends when its station drops the drink or the food it was making.
    for (Watch& w : watched_) {
        const Table* t = w.table.get();
        if (!t) continue;
        if (w.drink && !t->isDrink) ++served_;
        if (w.food && !t->isFastFood) ++served_;
        w.drink = t->isDrink;
        w.food = t->isFastFood;
    }
    // A jump in time from 9.9 to 30 writes three rows, for the marks 10, 20 and 30, all showing
    // the time 30.
    while (engine.time().time >= nextRow_ - kMarkTolerance) {
        writeRow(engine);
        nextRow_ += kInterval;
    }
}

void Timeline::writeRow(const Engine& engine) {
    const numtext::Separators c = numtext::cForm();
    float balance = 0.0f;
    int bought = 0;
    int alive = 0;
    if (const Scene* scene = engine.scene()) {
        if (const GameManager* gm = scene->findObjectOfType<GameManager>(true)) {
            balance = gm->MoneyAmount();
            for (const ObjectRef& customer : gm->customerList)
                if (customer) ++alive;
        }
        for (const Watch& w : watched_)
            if (w.table && w.table->isBuy) ++bought;
    }
    out_ << numtext::grouped(engine.time().time, 2, c) << ',' << numtext::general(balance, c) << ',' << bought
         << ',' << alive << ',' << served_ << '\n';
}

// Stream errors persist, so this check also catches a row that failed earlier in the run.
void Timeline::close() {
    out_.flush();
    const bool ok = static_cast<bool>(out_);
    out_.close();
    if (!ok || out_.fail()) throw std::runtime_error("cannot write the timeline " + path_);
}

}  // namespace resort
