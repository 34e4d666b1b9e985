// Scene files from strangers: any bytes must either load or be refused with a SceneError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static resort::Engine* engine = new resort::Engine();
    try {
        auto scene = resort::loadSceneFromString(
            *engine, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    } catch (const resort::SceneError&) {
    }
    return 0;
}
