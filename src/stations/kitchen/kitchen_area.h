// The kitchen's drop zone: three stacks (fish, rice, seaweed) that the hero fills with carried
// ingredients and the sushi maker eats from. Each stack's list is its count, so a dropped ingredient's
// height and the maker's "is there one" can never disagree.
#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/registry.h"
#include "stations/pile.h"

namespace resort {

class KitchenArea : public Behaviour {
  public:
    RESORT_COMPONENT(KitchenArea)

    // The ingredients lying on the fish, rice and seaweed stacks, bottom first.
    Pile kStack1List;
    Pile kStack2List;
    Pile kStack3List;
    // The stacks' objects; dropped ingredients become their children.
    ObjectRef kFishStack;
    ObjectRef kRiceStack;
    ObjectRef kSeaweedStack;

    int kStack1Number() const { return kStack1List.count(); }
    int kStack2Number() const { return kStack2List.count(); }
    int kStack3Number() const { return kStack3List.count(); }

    // The stack that takes ingredients of this kind (1 to 3), or null for any other kind.
    Pile* StackList(int tip);
    GameObject* StackObject(int tip) const;
    // Whether every stack holds at least one ingredient.
    bool HasFullSet() const;
    // Sets of one ingredient of each kind that no maker is working on yet. Makers sharing the kitchen
    // promise themselves a set while they work, so two of them never start on the same one.
    int FreeSets() const;
    void Promise(GameObject& maker);
    void Release(const GameObject& maker);

    void visitFields(FieldVisitor& v) override;

  private:
    std::vector<ObjectRef> promised_;
};

}  // namespace resort
