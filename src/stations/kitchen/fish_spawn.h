// An ingredient producer: a worker makes one item every `speed` seconds onto a pile (fish, rice or
// seaweed), shown by a progress fill, until the pile holds `maxLimit`. It looks for work once a second.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "stations/pile.h"

namespace resort {

class Image;

class FishSpawn : public Behaviour {
  public:
    RESORT_COMPONENT(FishSpawn)

    static constexpr float kLookAgain = 1.0f;

    Template fishTemplate;
    // The items on the pile, oldest first; consumers take the newest.
    Pile FishList;
    // Pile layout: 1 two columns lying flat, 2 and 3 two columns turned up, 4 one column turned up.
    int tip = 1;
    float speed = 4.0f;
    int maxLimit = 12;
    ObjectRef worker;
    Ref<Image> slider;
    bool isWork = false;

    int fishNum() const { return FishList.count(); }
    // Items produced since start (for the state dump).
    int made() const { return made_; }

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void onActiveChanged(bool activeAndEnabled) override;

    // Where item n of a pile with this layout lies; false for a layout that places nothing.
    static bool SlotPose(int tip, int n, Vec3& position, Vec3& euler);

  private:
    Routine ProductionLoop();
    void StartWork();
    void Produce();
    void Trigger(const char* name);

    RoutineHandle loop_;
    int made_ = 0;
};

}  // namespace resort
