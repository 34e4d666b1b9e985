/*
 * Exposes an item's kind and its maker to the field visitor.
 */
#include "stations/kitchen/malzeme.h"

#include "platform/fields.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Malzeme);

void Malzeme::visitFields(FieldVisitor& v) {
    v("spawnParent", spawnParent);
    v("tip", tip);
}

}  // namespace resort
