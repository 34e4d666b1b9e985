// Cost of loading a scene file and of copying a template in play (money stacks copy many templates).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/registry.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"

namespace resort {
namespace {

// Holds one field for each kind of value the scenes below set: a whole number, a fraction, a
// colour and an object reference. The names given in visitFields are the keys the JSON uses, so a
// renamed key has to change in both places.
struct BenchPart : Behaviour {
    RESORT_COMPONENT(BenchPart)
    int amount = 0;
    float speed = 1.0f;
    Vec4 colour{1.0f};
    ObjectRef target;
    void visitFields(FieldVisitor& v) override {
        v("amount", amount);
        v("speed", speed);
        v("colour", colour);
        v("target", target);
    }
};
RESORT_REGISTER_COMPONENT(BenchPart);

const char* kPart =
    R"({"type": "BenchPart", "amount": 3, "speed": 2.5, "colour": "#FFCC00", "target": "./Body"})";

// Puts the same part on Coin, Body and A, while Shine and B carry none, so one copy makes five
// objects with three components across three levels.
std::string templateScene() {
    const std::string part = kPart;
    return R"({"templates": [{"name": "Coin", "components": [)" + part + R"(], "children": [
        {"name": "Body", "components": [)" +
           part + R"(]},
        {"name": "Shine", "children": [{"name": "A", "components": [)" +
           part + R"(]}, {"name": "B"}]}]}]})";
}

// Each of the n roots gets one child, and both carry a BenchPart. Every root targets O0, so each
// load also has n references by name. The comma goes before every element but the first, which
// keeps the array valid JSON for n of 0 or 1 too.
std::string bigScene(int n) {
    std::string objects;
    for (int i = 0; i < n; ++i) {
        if (i) objects += ",";
        objects +=
            R"({"name": "O)" + std::to_string(i) +
            R"(", "position": [1, 2, 3], "components": [{"type": "BenchPart", "amount": 3, "target": "O0"}],
                   "children": [{"name": "C", "components": [{"type": "BenchPart", "colour": [1, 0, 0]}]}]})";
    }
    return R"({"objects": [)" + objects + "]}";
}

void BM_InstantiateTemplate(benchmark::State& state) {
    Engine engine;
    Scene& scene = engine.setScene(loadSceneFromString(engine, templateScene(), "bench"));
    const Template coin = scene.findTemplate("Coin");
    for (auto _ : state) {
        GameObject& g = scene.instantiate(coin, Vec3(0.0f), kIdentityRotation);
        benchmark::DoNotOptimize(&g);
        scene.destroy(g);
        // Flushing inside the loop keeps destroyed copies from piling up over the run, and makes
        // the measured time cover a whole create and remove cycle.
        scene.flushDestroyed();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InstantiateTemplate);

// The text is built once, outside the timed loop. The loaded scene is a temporary, so its teardown
// is timed as well. Items are objects, root and child: an argument of 500 counts 1,000 per
// iteration.
void BM_LoadScene(benchmark::State& state) {
    Engine engine;
    const std::string text = bigScene(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(loadSceneFromString(engine, text, "bench"));
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_LoadScene)->Arg(500);

}  // namespace
}  // namespace resort

BENCHMARK_MAIN();
