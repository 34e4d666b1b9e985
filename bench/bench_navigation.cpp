// Navigation costs: building the mesh for resort-sized areas, and one crowd update with many walking agents.
// Run with --benchmark_repetitions=10 --benchmark_report_aggregates_only=true for medians.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/scene.h"
#include "support/nav_world.h"

using namespace resort;

namespace {

constexpr float kDt = test::NavWorld::kDt;

// The resort-sized layouts measured here.
struct Resort : test::NavWorld {
    float halfWidth = 0;
    float halfDepth = 0;

    // An 80 × 120 resort floor with rows of sunbeds, tables and a few buildings.
    void resort(bool spawnStrip) {
        halfWidth = 40;
        halfDepth = 60;
        ground(80, 120);
        for (int row = 0; row < 4; ++row)
            for (int i = 0; i < 8; ++i)
                obstacle(Vec3(-28.0f + 8.0f * i, 0.4f, 10.0f + 8.0f * row), Vec3(1.2f, 0.8f, 2.2f), 0);
        for (int i = 0; i < 12; ++i)
            obstacle(Vec3(-30.0f + 5.5f * i, 0.5f, -15.0f + (i % 3) * 4.0f), Vec3(1.5f, 1.0f, 1.5f),
                     15.0f * i);
        obstacle(Vec3(-25, 2, -40), Vec3(12, 4, 8), 0);
        obstacle(Vec3(20, 2, -40), Vec3(10, 4, 10), 30);
        obstacle(Vec3(0, 2, 48), Vec3(30, 4, 3));
        // The line of spawn spots behind the entrance keeps moving along -z during a long run.
        if (spawnStrip) ground(4, 300, 0.0f, Vec3(0, 0, -60 - 150));
    }
};

void buildOnly(benchmark::State& state, void (*setup)(Resort&)) {
    Resort r;
    setup(r);
    for (auto _ : state) {
        r.s.navigation().build();
        benchmark::DoNotOptimize(r.s.navigation().polygonCount());
    }
    state.counters["polygons"] = static_cast<double>(r.s.navigation().polygonCount());
}

void BM_Build40x40OneObstacle(benchmark::State& state) {
    buildOnly(state, [](Resort& r) {
        r.ground(40, 40);
        r.obstacle(Vec3(0, 1, 0), Vec3(10, 2, 2), 0);
    });
}
BENCHMARK(BM_Build40x40OneObstacle)->Unit(benchmark::kMillisecond);

void BM_BuildResort80x120(benchmark::State& state) {
    buildOnly(state, [](Resort& r) { r.resort(false); });
}
BENCHMARK(BM_BuildResort80x120)->Unit(benchmark::kMillisecond);

void BM_BuildResort80x120WithSpawnStrip(benchmark::State& state) {
    buildOnly(state, [](Resort& r) { r.resort(true); });
}
BENCHMARK(BM_BuildResort80x120WithSpawnStrip)->Unit(benchmark::kMillisecond);

// One navigation update (1/60 s) with N agents walking between random points of the resort; an agent
// that arrives is sent on at once, so the cost of planning new trips is included.
void BM_CrowdUpdate(benchmark::State& state) {
    Resort r;
    r.resort(false);
    Navigation& nav = r.s.navigation();
    nav.build();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-r.halfWidth + 2, r.halfWidth - 2);
    std::uniform_real_distribution<float> z(-r.halfDepth + 2, r.halfDepth - 2);
    std::vector<NavAgent*> agents;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        NavAgent& a = r.agent(Vec3(x(rng), 0, z(rng)));
        a.radius = 0.4f;
        agents.push_back(&a);
    }
    nav.update(kDt);  // everyone joins
    for (NavAgent* a : agents) a->setDestination(Vec3(x(rng), 0, z(rng)));
    for (int i = 0; i < 120; ++i) nav.update(kDt);
    int trips = 0;
    for (auto _ : state) {
        nav.update(kDt);
        for (NavAgent* a : agents)
            if (a->hasArrived() || !a->hasPath()) {
                if (!a->pathPending()) {
                    a->setDestination(Vec3(x(rng), 0, z(rng)));
                    ++trips;
                }
            }
    }
    state.counters["agents"] = nav.crowdAgentCount();
    state.counters["newTripsPerUpdate"] =
        static_cast<double>(trips) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CrowdUpdate)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// The same update when the agents crowd round a few spots, as customers do at the stations: each one
// walks to a point near one of eight spots and on to another once there, so most of them stand or walk
// among dozens of others and every neighbour query finds a full set.
void BM_CrowdAtStations(benchmark::State& state) {
    Resort r;
    r.resort(false);
    Navigation& nav = r.s.navigation();
    nav.build();
    std::mt19937 rng(11);
    const Vec3 spots[] = {{-30, 0, -5}, {-10, 0, -5}, {10, 0, -5}, {30, 0, -5},
                          {-30, 0, 40}, {-10, 0, 40}, {10, 0, 40}, {30, 0, 40}};
    std::uniform_int_distribution<int> spot(0, 7);
    std::uniform_real_distribution<float> jitter(-2.5f, 2.5f);
    auto near = [&] { return spots[spot(rng)] + Vec3(jitter(rng), 0, jitter(rng)); };
    std::vector<NavAgent*> agents;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        NavAgent& a = r.agent(near());
        a.radius = 0.35f;
        agents.push_back(&a);
    }
    nav.update(kDt);
    for (NavAgent* a : agents) a->setDestination(near());
    for (int i = 0; i < 600; ++i) nav.update(kDt);
    for (auto _ : state) {
        nav.update(kDt);
        for (NavAgent* a : agents)
            if ((a->hasArrived() || !a->hasPath()) && !a->pathPending()) a->setDestination(near());
    }
    state.counters["agents"] = nav.crowdAgentCount();
}
BENCHMARK(BM_CrowdAtStations)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
