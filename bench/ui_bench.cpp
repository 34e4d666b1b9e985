// Cost of routing one press through the UI (hit test over a menu-sized canvas) and of one camera update.
#include <benchmark/benchmark.h>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/ui.h"

using namespace resort;

namespace {

// Five panels of 40 buttons, each button with a label and an image child, over 1,000 plain objects.
void buildScene(Scene& scene) {
    for (int i = 0; i < 1000; ++i) scene.createObject("prop");
    GameObject& canvas = scene.createObject("Canvas");
    canvas.addComponent<Canvas>();
    for (int p = 0; p < 5; ++p) {
        GameObject& panel = scene.createObject("panel", &canvas.transform());
        panel.addComponent<UiRect>().sizeDelta = Vec2(700, 1200);
        for (int b = 0; b < 40; ++b) {
            GameObject& o = scene.createObject("button", &panel.transform());
            auto& r = o.addComponent<UiRect>();
            r.sizeDelta = Vec2(120, 50);
            r.anchoredPosition =
                Vec2(static_cast<float>((b % 5) * 130 - 260), static_cast<float>((b / 5) * 60 - 240));
            o.addComponent<Button>();
            o.addComponent<Image>();
            scene.createObject("priceText", &o.transform()).addComponent<Label>();
        }
    }
}

void BM_UiHitTest(benchmark::State& state) {
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Bench"));
    buildScene(scene);
    for (auto _ : state) benchmark::DoNotOptimize(scene.ui().hitTest(Vec2(300, 700)));
}
BENCHMARK(BM_UiHitTest);

void BM_CamerasUpdate(benchmark::State& state) {
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Bench"));
    for (int i = 0; i < 6; ++i) {
        GameObject& o = scene.createObject("vcam");
        o.transform().setPosition(Vec3(static_cast<float>(i), 10, -10));
        o.addComponent<VirtualCamera>().setPriority(i);
    }
    scene.createObject("Main").addComponent<Camera>();
    int frame = 0;
    for (auto _ : state) {
        // A switch every 30 frames keeps a blend running most of the time.
        if (++frame % 30 == 0) scene.cameras().virtualCameras()[frame / 30 % 6]->setPriority(100 + frame);
        scene.cameras().update(1.0f / 60);
    }
}
BENCHMARK(BM_CamerasUpdate);

}  // namespace

BENCHMARK_MAIN();
