// The late-game simulation, headless: every station bought, the bot serving, and 50, 200 or 500
// customers alive at once. Reports the cost of a frame split by phase (the engine's own timer), in
// microseconds: counters "sim_us" (everything but drawing), "physics_us", "zones_us", "crowd_us",
// "tweens_us" (tweens, delayed calls and routines), "update_us" (behaviours, start and the rest).
#include <benchmark/benchmark.h>

#include "late_game.h"
#include "platform/frame_profile.h"
#include "platform/physics.h"

namespace {

using resort::FrameProfile;
using resort::bench::LateGame;

void BM_LateGame(benchmark::State& state) {
    const int customers = static_cast<int>(state.range(0));
    LateGame game(customers);
    // Long enough for the population to fill and for the first visitors to have left and been replaced.
    game.run(45.0);
    FrameProfile profile;
    game.engine().setProfile(&profile);
    for (auto _ : state) game.frame();
    game.engine().setProfile(nullptr);

    const LateGame::Census c = game.census();
    auto us = [&](FrameProfile::Phase p) { return profile.microsPerFrame(p); };
    state.counters["sim_us"] = profile.simulationMicrosPerFrame();
    state.counters["physics_us"] = us(FrameProfile::Physics);
    state.counters["zones_us"] = us(FrameProfile::ZoneEvents) + us(FrameProfile::Cleanup);
    state.counters["crowd_us"] = us(FrameProfile::Crowd);
    state.counters["tweens_us"] = us(FrameProfile::Tweens) + us(FrameProfile::Routines);
    state.counters["update_us"] = us(FrameProfile::Behaviours) + us(FrameProfile::Start) +
                                  us(FrameProfile::Input) + us(FrameProfile::Cameras);
    state.counters["live"] = c.live;
    state.counters["walking"] = c.walking;
    state.counters["seated"] = c.seated;
    state.counters["colliders"] = static_cast<double>(game.scene().physics().colliderCount());
}

}  // namespace

BENCHMARK(BM_LateGame)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

BENCHMARK_MAIN();
