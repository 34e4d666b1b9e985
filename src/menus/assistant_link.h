// The two upgradable values of a hired worker, reached through the worker component's own field list by
// name, so the upgrade panel asks nothing else of it.
#pragma once

#include <optional>

#include "platform/object.h"

namespace resort::assistantlink {

// The component type the worker's object carries.
inline constexpr const char* kWorkerType = "Assistant";
inline constexpr const char* kCapacityField = "maxDrinkStackNumber";
inline constexpr const char* kSpeedField = "speed";

// Empty when the object or its worker component is missing, or the worker has no such field.
std::optional<int> capacity(const ObjectRef& worker);
std::optional<float> speed(const ObjectRef& worker);
// Returns whether the value was set.
bool setCapacity(const ObjectRef& worker, int value);
bool setSpeed(const ObjectRef& worker, float value);

}  // namespace resort::assistantlink
