/*
 * Queues a whole lap of path tweens at once, each delayed until the one before it ends, then a
 * call that queues the next lap.
 */
#include "stations/kitchen/sushi_path.h"

#include "platform/fields.h"
#include "platform/scene.h"

namespace resort {

RESORT_REGISTER_COMPONENT(SushiPath);

// Each quarter's two control points coincide at a corner of the rectangle.
const BezierPath SushiPath::kQuarters[4] = {
    {{2.7f, 0.0f, 0.0f}, {2.7f, 0.0f, 5.0f}, {2.7f, 0.0f, 5.0f}, {0.0f, 0.0f, 5.0f}},
    {{0.0f, 0.0f, 5.0f}, {-2.7f, 0.0f, 5.0f}, {-2.7f, 0.0f, 5.0f}, {-2.7f, 0.0f, 0.0f}},
    {{-2.7f, 0.0f, 0.0f}, {-2.7f, 0.0f, -5.0f}, {-2.7f, 0.0f, -5.0f}, {0.0f, 0.0f, -5.0f}},
    {{0.0f, 0.0f, -5.0f}, {2.7f, 0.0f, -5.0f}, {2.7f, 0.0f, -5.0f}, {2.7f, 0.0f, 0.0f}},
};

void SushiPath::visitFields(FieldVisitor& v) {
    v("speed", speed);
    v("tip", tip);
}

void SushiPath::start() {
    PathMove();
}

void SushiPath::PathMove() {
    // Both orders run the quarters in the same direction, so each ends where the next begins; the
    // first starts at x = 2.7, the other at x = -2.7.
    static constexpr int kFromFirst[4] = {0, 1, 2, 3};
    static constexpr int kFromThird[4] = {2, 3, 0, 1};
    const int* order = tip == 1 ? kFromFirst : kFromThird;
    Tweens& tweens = scene().tweens();
    for (int i = 0; i < 4; ++i) {
        Tween quarter = tweens.movePathLocal(gameObject(), kQuarters[order[i]], speed);
        if (i > 0) quarter.delay(static_cast<float>(i) * speed);
    }
    // With speed 4 the quarters start at 0, 4, 8 and 12 seconds, and the next lap at 16.
    tweens.delayedCall(gameObject(), 4.0f * speed, [self = Ref<SushiPath>(this)] {
        if (self) self->PathMove();
    });
}

}  // namespace resort
