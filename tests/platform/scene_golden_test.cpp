// The resort scene is compared object for object with a reviewed dump, so that rewriting how the file is
// written (models shared between stations, for one) cannot change what the game builds from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/scene_dump.h"
#include "platform/scene_loader.h"

namespace resort {
namespace {

const std::string kGolden = std::string(RESORT_FIXTURE_DIR) + "/golden/Scene2.dump";

std::string firstDifference(const std::string& want, const std::string& got) {
    std::istringstream a(want), b(got);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool ha = static_cast<bool>(std::getline(a, la));
        const bool hb = static_cast<bool>(std::getline(b, lb));
        if (!ha && !hb) return "";
        if (!ha || !hb || la != lb)
            return "line " + std::to_string(line) + "\n  golden: " + (ha ? la : "(end)") +
                   "\n  loaded: " + (hb ? lb : "(end)");
    }
}

TEST(SceneGolden, ResortSceneBuildsTheReviewedObjects) {
    EngineConfig config;
    config.sceneDir = std::string(RESORT_ASSET_DIR) + "/scenes";
    Engine engine(config);
    std::unique_ptr<Scene> scene = loadSceneByName(engine, "Scene2");
    const std::string dump = dumpSceneStructure(*scene);

    // scripts/scene-dump sets this after an intended change to the resort, to rewrite the golden file.
    if (const char* update = std::getenv("RESORT_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(kGolden, std::ios::binary) << dump;
        GTEST_SKIP() << "wrote " << kGolden;
    }
    std::ifstream in(kGolden, std::ios::binary);
    ASSERT_TRUE(in) << "no golden dump at " << kGolden << " (run scripts/scene-dump)";
    std::ostringstream want;
    want << in.rdbuf();
    EXPECT_EQ(firstDifference(want.str(), dump), "") << "Scene2 differs from " << kGolden;
}

}  // namespace
}  // namespace resort
