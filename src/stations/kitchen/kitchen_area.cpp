/*
 * Keeps the three ingredient stacks and the list of makers that have claimed a set from them. A
 * maker asks FreeSets, calls Promise before it works and Release when it finishes. Promises
 * reserve only a number and take nothing off the stacks.
 */
#include "stations/kitchen/kitchen_area.h"

#include <algorithm>

#include "platform/fields.h"
#include "stations/kitchen/sushi_spawn.h"

namespace resort {

RESORT_REGISTER_COMPONENT(KitchenArea);

void KitchenArea::visitFields(FieldVisitor& v) {
    v("kFishStack", kFishStack);
    v("kRiceStack", kRiceStack);
    v("kSeaweedStack", kSeaweedStack);
}

Pile* KitchenArea::StackList(int tip) {
    switch (tip) {
        case 1:
            return &kStack1List;
        case 2:
            return &kStack2List;
        case 3:
            return &kStack3List;
        default:
            return nullptr;
    }
}

GameObject* KitchenArea::StackObject(int tip) const {
    switch (tip) {
        case 1:
            return kFishStack.get();
        case 2:
            return kRiceStack.get();
        case 3:
            return kSeaweedStack.get();
        default:
            return nullptr;
    }
}

bool KitchenArea::HasFullSet() const {
    return !kStack1List.empty() && !kStack2List.empty() && !kStack3List.empty();
}

int KitchenArea::FreeSets() const {
    // The shortest stack limits the sets: counts of 3, 2 and 4 make 2, and one working maker's
    // promise leaves 1.
    int sets = std::min(kStack1List.count(), std::min(kStack2List.count(), kStack3List.count()));
    // A promise counts only while its maker is still at work on this kitchen.
    for (const ObjectRef& maker : promised_) {
        const SushiSpawn* cook = maker ? maker->getComponent<SushiSpawn>() : nullptr;
        if (cook && cook->isWork && cook->kitchenArea == &gameObject()) --sets;
    }
    // Stacks can shrink below what was promised, so the result is held at 0.
    return std::max(sets, 0);
}

void KitchenArea::Promise(GameObject& maker) {
    // Dropping the maker's earlier promise first keeps it to one entry, which is why Release can
    // stop at its first match.
    Release(maker);
    // Makers that no longer exist cannot release their promises, so their empty references are
    // cleared here.
    promised_.erase(std::remove_if(promised_.begin(), promised_.end(), [](const ObjectRef& m) { return !m; }),
                    promised_.end());
    promised_.emplace_back(maker);
}

void KitchenArea::Release(const GameObject& maker) {
    for (auto it = promised_.begin(); it != promised_.end(); ++it)
        if (it->get() == &maker) {
            promised_.erase(it);
            return;
        }
}

}  // namespace resort
