// The late-game workload: the resort as a long-time player has it. Every station is bought (seeded in a
// fresh store), the kitchen runs, both assistants are hired, the autoplay bot serves and collects, and the
// workload keeps a set number of customers alive on top of the ones the stations call: each is sent to a
// bought station's waypoint, sits, stops or slides there for a while and then walks to the exit, where it is
// removed and replaced. Everything is seeded and runs on fixed 1/60 s frames, so two runs with the same
// arguments do the same work.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/autoplay.h"
#include "app/launch.h"
#include "app/options.h"
#include "assistants/assistant.h"
#include "core/game_manager.h"
#include "core/store_keys.h"
#include "customers/npc.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "stations/table.h"

namespace resort::bench {

class LateGame {
  public:
    static constexpr float kFrame = 1.0f / 60.0f;

    struct Census {
        int live = 0;
        int walking = 0;
        int seated = 0;
    };

    // `headless` false leaves the engine ready for a window's renderer.
    explicit LateGame(int customers, bool headless = true, uint64_t seed = 1)
        : target_(customers), rng_(seed) {
        Options o;
        o.headless = headless;
        o.seed = seed;
        o.autoplay = true;
        // Appended, not summed: gcc 12 at -O3 takes the sum for an overlapping copy (-Wrestrict). The
        // process id keeps runs side by side on one machine from wiping or locking each other's store.
        std::string file = "resort-late-game-";
        file += std::to_string(customers);
        file += "-";
        file += std::to_string(static_cast<long>(::getpid()));
        file += ".sqlite3";
        o.prefsPath = (std::filesystem::temp_directory_path() / file).string();
        prefsPath_ = o.prefsPath;
        seedStore(o.prefsPath);
        engine_ = launch(o, headless);
        bot_ = std::make_unique<Autoplay>(*engine_);
        Scene& scene = *engine_->scene();
        gm_ = scene.findObjectOfType<GameManager>(true);
        exit_ = scene.find("exitPoint");
        // Both assistants hired: the game shows a hired one by making it active.
        std::vector<Assistant*> helpers;
        scene.findObjectsOfType(helpers, true);
        for (Assistant* a : helpers) a->gameObject().setActive(true);
        std::vector<Table*> tables;
        scene.findObjectsOfType(tables, true);
        for (Table* t : tables) {
            tables_.emplace_back(t);
            if (t->wayPoint) wayPoints_.push_back(t->wayPoint);
        }
    }

    LateGame(const LateGame&) = delete;
    LateGame& operator=(const LateGame&) = delete;
    ~LateGame() {
        bot_.reset();
        engine_.reset();  // closes the store before its files go
        removeStore(prefsPath_);
    }

    Engine& engine() { return *engine_; }
    Scene& scene() { return *engine_->scene(); }

    // One frame: the bot's finger, the game's frame, then the population kept up.
    void frame() {
        bot_->step();
        engine_->frame(kFrame);
        upkeep();
    }
    void run(double seconds) {
        const auto n = static_cast<int64_t>(seconds * 60.0 + 0.5);
        for (int64_t i = 0; i < n; ++i) frame();
    }

    Census census() const {
        Census c;
        if (!gm_) return c;
        for (const ObjectRef& ref : gm_->customerList) {
            if (!ref || !ref->activeInHierarchy()) continue;
            ++c.live;
            const Npc* npc = ref->getComponent<Npc>();
            if (npc && npc->mode() == Npc::NPCMode::sunbath)
                ++c.seated;
            else if (npc && npc->isNavigate)
                ++c.walking;
        }
        return c;
    }

  private:
    struct Visitor {
        ObjectRef customer;
        double arrivedAt = -1.0;
        double stay = 0.0;
        bool leaving = false;
    };

    static void removeStore(const std::string& path) {
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ignored);
    }

    static void seedStore(const std::string& path) {
        removeStore(path);
        // The names of the stations, as the scene lists them in its game manager.
        Options o;
        o.prefsPath = path;
        auto probe = launch(o, true);
        PrefStore& store = probe->prefs();
        store.setFloat(storekeys::TotalMoney, 1.0e7f);
        store.setInt(storekeys::TutorialPassed, 1);
        if (GameManager* gm = probe->scene()->findObjectOfType<GameManager>(true))
            for (const ObjectRef& t : gm->terminalList)
                if (t) store.setInt(t->name(), storekeys::kBought);
        store.save();
        store.close();
    }

    bool servedByStation(const GameObject& customer) const {
        for (const Ref<Table>& t : tables_)
            if (t && t->customer == &customer) return true;
        return false;
    }

    void upkeep() {
        if (!gm_ || wayPoints_.empty()) return;
        const double now = engine_->time().time;
        // Forget the removed, send off those who have stayed long enough.
        for (Visitor& v : visitors_) {
            if (!v.customer) continue;
            Npc* npc = v.customer->getComponent<Npc>();
            if (!npc || v.leaving) continue;
            if (npc->isNavigate) continue;
            if (v.arrivedAt < 0.0) {
                v.arrivedAt = now;
                v.stay = std::uniform_real_distribution<double>(6.0, 20.0)(rng_);
            }
            if (now - v.arrivedAt >= v.stay && exit_ && !servedByStation(*v.customer)) {
                npc->Exit(*exit_);
                v.leaving = true;
            }
        }
        visitors_.erase(
            std::remove_if(visitors_.begin(), visitors_.end(), [](const Visitor& v) { return !v.customer; }),
            visitors_.end());
        // The stations' own customers count too. A few new ones a frame, as a steady stream through the
        // entrance rather than one crowd.
        int live = census().live;
        for (int made = 0; live < target_ && made < 4; ++made, ++live) {
            GameObject& wp = *wayPoints_[next_++ % wayPoints_.size()];
            gm_->CreateCustomer(wp);
            if (!gm_->customerList.empty() && gm_->customerList.back())
                visitors_.push_back(Visitor{gm_->customerList.back(), -1.0, 0.0, false});
        }
    }

    int target_;
    std::mt19937_64 rng_;
    std::string prefsPath_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Autoplay> bot_;
    GameManager* gm_ = nullptr;
    GameObject* exit_ = nullptr;
    std::vector<Ref<Table>> tables_;
    std::vector<ObjectRef> wayPoints_;
    std::vector<Visitor> visitors_;
    size_t next_ = 0;
};

}  // namespace resort::bench
