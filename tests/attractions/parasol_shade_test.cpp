// An open parasol keeps the sun off the customers lying under it; a folded one shades nobody.
#include <gtest/gtest.h>

#include "attractions/parasol.h"
#include "customers/sun_shade.h"
#include "support/game_harness.h"

namespace resort {
namespace {

TEST(ParasolShade, OnlyAnOpenCanopyShadesAndOnlyBesideItsPole) {
    test::GameHarness g;
    Scene& scene = g.engine().setScene(std::make_unique<Scene>(g.engine(), "Beach"));
    GameObject& o = scene.createObject("Parasol");
    o.transform().setPosition(Vec3(4, 0, 4));
    Parasol& parasol = o.addComponent<Parasol>();
    g.frames(1);
    const SunShade& shade = parasol;
    EXPECT_FALSE(shade.Shades(Vec3(4, 0.1f, 5)));
    parasol.openParasol();
    EXPECT_TRUE(shade.Shades(Vec3(4, 0.1f, 5)));
    EXPECT_TRUE(shade.Shades(Vec3(4 + Parasol::kShadeRadius - 0.01f, 2, 4)));
    EXPECT_FALSE(shade.Shades(Vec3(4 + Parasol::kShadeRadius + 0.01f, 0, 4)));
}

}  // namespace
}  // namespace resort
