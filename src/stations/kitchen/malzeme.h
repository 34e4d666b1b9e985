// What a kitchen item is: an ingredient of kind 1 fish, 2 rice or 3 seaweed, or (any other kind) a
// finished sushi, which also remembers the maker that made it.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Malzeme : public Behaviour {
  public:
    RESORT_COMPONENT(Malzeme)

    static constexpr int kFish = 1;
    static constexpr int kRice = 2;
    static constexpr int kSeaweed = 3;

    // On a sushi: the object of the maker that made it.
    ObjectRef spawnParent;
    int tip = 1;

    // Only these kinds go onto a kitchen stack.
    static bool IsIngredient(int tip) { return tip >= kFish && tip <= kSeaweed; }

    void visitFields(FieldVisitor& v) override;
};

}  // namespace resort
