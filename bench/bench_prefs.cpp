// Save cost of the preference store: one changed key in a store of 100 keys, per save, over enough saves
// for the write-ahead log to pass its checkpoint threshold several times, so a checkpoint stall would show
// in the p99 and the maximum. The game saves at most once per physics step (20 ms); the paced run saves
// every millisecond, the back-to-back run as fast as it can (where the log's hard limit shows).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/prefs.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void fill(resort::PrefStore& store) {
    for (int i = 0; i < 100; ++i) {
        const std::string key = "key" + std::to_string(i);
        if (i % 3 == 0)
            store.setInt(key, i);
        else if (i % 3 == 1)
            store.setFloat(key, static_cast<float>(i) * 1.5f);
        else
            store.setString(key, "value of " + key);
    }
    store.save();
    store.checkpoint();
}

void BM_SaveOneChangedKey(benchmark::State& state) {
    const auto gap = std::chrono::microseconds(state.range(0));
    resort::test::TempDir dir("bench-prefs");
    const std::string path = dir.file();
    resort::PrefStore store(path);
    fill(store);
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(state.max_iterations));
    float money = 0.0f;
    uintmax_t walMax = 0;
    for (auto _ : state) {
        if (gap.count() > 0) std::this_thread::sleep_for(gap);
        money += 20.0f;
        store.setFloat("key1", money);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = store.save();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ok);
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
        if (micros.size() % 500 == 0) {
            std::error_code ec;
            walMax = std::max(walMax, fs::file_size(path + "-wal", ec));
        }
    }
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) {
        return micros[static_cast<size_t>(q * static_cast<double>(micros.size() - 1))];
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["p999_us"] = at(0.999);
    state.counters["max_us"] = micros.back();
    // Bounded by the background checkpoint: without it the log grows by a page (4 kB) per save.
    state.counters["wal_max_kB"] = static_cast<double>(walMax) / 1024.0;
}
BENCHMARK(BM_SaveOneChangedKey)
    ->ArgName("gap_us")
    ->Arg(1000)
    ->Iterations(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveOneChangedKey)
    ->ArgName("gap_us")
    ->Arg(0)
    ->Iterations(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A purchase: one changed key committed and flushed to the disk (it must survive a power loss), against
// the ordinary save above, which a killed process survives.
void BM_SaveDurableOneChangedKey(benchmark::State& state) {
    resort::test::TempDir dir("bench-prefs");
    resort::PrefStore store(dir.file());
    fill(store);
    int n = 0;
    for (auto _ : state) {
        ++n;
        store.setInt("Sunbed" + std::to_string(n % 50), n);
        benchmark::DoNotOptimize(store.saveDurable());
    }
}
BENCHMARK(BM_SaveDurableOneChangedKey)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Saves while another program holds the write lock: each returns at once (the first after a short busy
// wait), so play never waits on the lock.
void BM_SaveWhileLocked(benchmark::State& state) {
    resort::test::TempDir dir("bench-prefs");
    const std::string path = dir.file();
    resort::PrefStore store(path);
    fill(store);
    sqlite3* other = nullptr;
    sqlite3_open(path.c_str(), &other);
    sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    int n = 0;
    for (auto _ : state) {
        store.setInt("key0", ++n);
        benchmark::DoNotOptimize(store.save());
    }
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}
BENCHMARK(BM_SaveWhileLocked)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// A standing purchase as the game saves it: each 60 Hz frame a payment slice moves from the balance to
// the part payment. With save() every frame commits; with saveSoon() (the game's way) the frame end's
// flushIfDue commits a few times a second. The clock is the frames', so the rate is that of real play.
void BM_StandingPurchaseFrame(benchmark::State& state) {
    const bool soon = state.range(0) != 0;
    resort::test::TempDir dir("bench-prefs");
    resort::PrefStore store(dir.file());
    double clock = 0.0;
    store.setClock([&clock] { return clock; });
    fill(store);
    const uint64_t commitsBefore = store.commitCount();
    float paid = 0.0f;
    int frames = 0;
    for (auto _ : state) {
        clock += 1.0 / 60.0;
        ++frames;
        paid += 0.25f;
        store.setFloat("paid:Sunbed", paid);
        store.setFloat("TotalMoney", 1e6f - paid);
        benchmark::DoNotOptimize(soon ? store.saveSoon() : store.save());
        benchmark::DoNotOptimize(store.flushIfDue());
    }
    state.counters["commits_per_s"] =
        static_cast<double>(store.commitCount() - commitsBefore) / (static_cast<double>(frames) / 60.0);
}
BENCHMARK(BM_StandingPurchaseFrame)
    ->ArgName("soon")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(6000)
    ->Unit(benchmark::kMicrosecond);

// The explicit checkpoint the app runs on pause and quit, after a typical burst of saves.
void BM_CheckpointAfter200Saves(benchmark::State& state) {
    resort::test::TempDir dir("bench-prefs");
    resort::PrefStore store(dir.file());
    fill(store);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 200; ++i) {
            store.setInt("key0", ++n);
            store.save();
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.checkpoint());
    }
}
BENCHMARK(BM_CheckpointAfter200Saves)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
