// Cost of the tween step per active tween per frame, and proof that a frame allocates nothing.
// Run: ./build/bench_tween --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/tween.h"

// Counts every allocation in this executable (the benchmark binary is its own program). Kept out of line:
// inlined into the standard library's callers, GCC 12 mistakes malloc/free for a mismatched pair.
namespace {
uint64_t gAllocations = 0;
}

[[gnu::noinline]] void* operator new(std::size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t align) {
    ++gAllocations;
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace resort;

namespace {

constexpr float kDt = 1.0f / 60;

// Runs the tween step over n objects, each with one endless ping-pong tween made by `make`.
template <class Make>
void runTweens(benchmark::State& state, Make make) {
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Bench"));
    Tweens& tweens = scene.tweens();
    for (int i = 0; i < n; ++i) make(tweens, scene.createObject("o"), i);
    engine.advanceClock(kDt);
    tweens.update();  // every tween has started and read its start value
    if (gAllocations == 0) state.SkipWithError("the allocation counter is not in use");
    const uint64_t before = gAllocations;
    for (auto _ : state) {
        engine.advanceClock(kDt);
        tweens.update();
        benchmark::ClobberMemory();
    }
    const uint64_t allocations = gAllocations - before;
    if (allocations != 0) state.SkipWithError("the tween step allocated");
    state.counters["tween_ns"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    if (tweens.activeCount() != static_cast<size_t>(n)) state.SkipWithError("tweens ended early");
}

void BM_MoveTweens(benchmark::State& state) {
    runTweens(state, [](Tweens& t, GameObject& o, int i) {
        t.moveTo(o, Vec3(static_cast<float>(i), 1, 2), 1.0f).loops(-1, Loop::PingPong);
    });
}
BENCHMARK(BM_MoveTweens)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// For comparison: value tweens, whose cost includes calling a std::function each frame.
void BM_ValueTweens(benchmark::State& state) {
    static float sink = 0;
    runTweens(state, [](Tweens& t, GameObject& o, int) {
        t.value(o, 0.0f, 1.0f, 1.0f, [](float v) { sink += v; }).loops(-1, Loop::Restart);
    });
    // Read once, so the callbacks' work counts as used and is not optimised away.
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_ValueTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
