#include "stations/kitchen/kitchen_area.h"

#include "platform/fields.h"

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

}  // namespace resort
