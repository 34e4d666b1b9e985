// One fixed physics step (sync, Bullet step, exact trigger overlaps, zone events) over a resort-like
// mix: mostly still scenery, some objects moved by their transform each step, a few dynamic capsules,
// and 50 trigger zones with a behaviour listening to them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/scene.h"

using namespace resort;

namespace {

struct ZoneCounter : Behaviour {
    int64_t events = 0;
    void onZoneEnter(Collider&) override { ++events; }
    void onZoneStay(Collider&) override { ++events; }
    void onZoneExit(Collider&) override { ++events; }
};

// Appended rather than `"c" + std::to_string(i)`: gcc 12 at -O3 reads that sum as an overlapping copy
// and warns (-Wrestrict), a known false positive.
std::string named(const char* prefix, int i) {
    std::string name = prefix;
    name += std::to_string(i);
    return name;
}

struct World {
    Engine engine;
    Scene* scene = nullptr;
    std::vector<GameObject*> movers;
    std::vector<Vec3> homes;
    std::vector<ZoneCounter*> zones;
    int64_t tick = 0;

    explicit World(int colliders) {
        scene = &engine.setScene(std::make_unique<Scene>(engine, "Bench"));
        std::mt19937 rng(7);
        // Constant density: the ground grows with the count, about one collider per 4 m².
        const float side = std::sqrt(static_cast<float>(colliders)) * 2.0f;
        std::uniform_real_distribution<float> at(-side / 2, side / 2);

        GameObject& ground = scene->createObject("ground");
        ground.transform().setPosition(Vec3(0, -0.5f, 0));
        ground.addComponent<BoxCollider>().size = Vec3(side + 10, 1, side + 10);

        for (int i = 1; i < colliders; ++i) {
            const Vec3 p(at(rng), 0.5f, at(rng));
            GameObject& g = scene->createObject(named("c", i));
            g.transform().setPosition(p);
            const int kind = i % 50;
            if (kind < 4) {  // 8 %: walkers, moved by their transform every step
                g.addComponent<CapsuleCollider>().center = Vec3(0, 0.5f, 0);
                movers.push_back(&g);
                homes.push_back(p);
            } else if (kind == 4) {  // 2 %: dynamic capsules, resting on the ground after a while
                auto& rb = g.addComponent<Rigidbody>();
                rb.freezeRotation = true;
                auto& cap = g.addComponent<CapsuleCollider>();
                cap.radius = 0.3f;
                cap.height = 1.8f;
                cap.center = Vec3(0, 0.9f, 0);
            } else {  // still scenery
                g.addComponent<BoxCollider>().size = Vec3(0.8f, 1.0f, 0.8f);
            }
        }
        for (int z = 0; z < 50; ++z) {
            GameObject& g = scene->createObject(named("zone", z));
            g.transform().setPosition(Vec3(at(rng), 0.5f, at(rng)));
            auto& box = g.addComponent<BoxCollider>();
            box.size = Vec3(3, 1, 3);
            box.isTrigger = true;
            zones.push_back(&g.addComponent<ZoneCounter>());
        }
        for (int i = 0; i < 100; ++i) step();  // started, joined, dynamics settled
    }

    void step() {
        ++tick;
        const float t = static_cast<float>(tick) * 0.02f;
        for (size_t i = 0; i < movers.size(); ++i)
            movers[i]->transform().setPosition(homes[i] +
                                               Vec3(2.0f * std::sin(t + i), 0, 2.0f * std::cos(t + i)));
        engine.frame(0.02f);
    }
};

void BM_FixedStep(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)));
    for (auto _ : state) w.step();
    int64_t events = 0;
    for (const ZoneCounter* z : w.zones) events += z->events;
    state.counters["colliders"] = static_cast<double>(w.scene->physics().colliderCount());
    state.counters["zoneEvents/step"] = static_cast<double>(events) / static_cast<double>(w.tick);
}

}  // namespace

BENCHMARK(BM_FixedStep)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
