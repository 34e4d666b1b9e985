#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/scene.h"

using namespace resort;

TEST(SceneGraph, HandleReadsNullAfterDestroy) {
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Test"));
    GameObject& a = scene.createObject("a");
    ObjectRef ref(a);
    EXPECT_TRUE(ref);
    scene.destroy(a);
    EXPECT_FALSE(ref);
    engine.frame(1.0f / 60);
    EXPECT_FALSE(ref);
}
