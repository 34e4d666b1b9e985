#include "platform/registry.h"

#include <map>
#include <string>

#include "platform/assert.h"

namespace resort {

namespace {
std::map<std::string, ComponentFactory, std::less<>>& table() {
    static std::map<std::string, ComponentFactory, std::less<>> types;
    return types;
}
}  // namespace

bool registerComponentType(std::string_view name, ComponentFactory factory) {
    ComponentFactory& slot = table()[std::string(name)];
    // Two types under one name would make scene files build whichever registered last.
    RESORT_ASSERT(!slot || slot == factory, "two component types share one name");
    slot = factory;
    return true;
}

ComponentFactory findComponentType(std::string_view name) {
    auto& t = table();
    const auto it = t.find(name);
    return it == t.end() ? nullptr : it->second;
}

}  // namespace resort
