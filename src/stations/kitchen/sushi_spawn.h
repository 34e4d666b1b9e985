// The sushi maker: whenever each kitchen stack holds an ingredient it works for `speed` seconds, then
// eats the top ingredient of each stack and puts out one sushi, on its own pile or on the conveyor.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"
#include "platform/scene.h"
#include "stations/pile.h"

namespace resort {

class Image;
class KitchenArea;

class SushiSpawn : public Behaviour {
  public:
    RESORT_COMPONENT(SushiSpawn)

    static constexpr float kColumnStep = 0.25f;
    static constexpr float kColumnBase = 0.2f;

    Template fishTemplate;
    // Sushi on the pile and on the conveyor together, oldest first; consumers take the newest.
    Pile FishList;
    float speed = 4.0f;
    int maxLimit = 8;
    ObjectRef worker;
    Ref<Image> slider;
    bool isWork = false;
    // Carries the KitchenArea whose stacks the maker eats from.
    ObjectRef kitchenArea;
    bool isTurnTable = false;
    ObjectRef turnTable;

    int fishNum() const { return FishList.count(); }
    // Sushi made since start (for the state dump).
    int made() const { return made_; }

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;

  private:
    KitchenArea* Kitchen() const;
    void Finish();
    void Trigger(const char* name);

    int made_ = 0;
    mutable ComponentCache<KitchenArea> kitchen_;
};

}  // namespace resort
