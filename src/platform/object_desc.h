// A parsed object tree from a scene file: what the loader builds scene objects and template copies from.
// Engine-internal: only the scene loader and the state writer include it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/registry.h"

namespace resort {

struct ComponentDesc {
    std::string type;
    ComponentFactory factory = nullptr;
    bool enabled = true;
    // The component's keys minus "type" and "enabled"; their C++ types come from visitFields at build time.
    nlohmann::json fields = nlohmann::json::object();
    // The prefab file that declared the component, for messages; empty when the loaded file did.
    std::string prefab;
};

struct ObjectDesc {
    std::string name;
    std::string tag = "Untagged";
    bool active = true;
    Vec3 position{0.0f};
    Vec3 rotation{0.0f};  // Euler degrees
    Vec3 scale{1.0f};
    std::vector<ComponentDesc> components;
    std::vector<ObjectDesc> children;
    // Set on a template's root: the file it came from, for messages when it is copied later.
    std::string file;
};

}  // namespace resort
