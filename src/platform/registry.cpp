#include "platform/registry.h"

#include <map>
#include <string>

namespace resort {

namespace {
std::map<std::string, ComponentFactory, std::less<>>& table() {
    static std::map<std::string, ComponentFactory, std::less<>> types;
    return types;
}
}  // namespace

bool registerComponentType(std::string_view name, ComponentFactory factory) {
    table()[std::string(name)] = factory;
    return true;
}

ComponentFactory findComponentType(std::string_view name) {
    auto& t = table();
    const auto it = t.find(name);
    return it == t.end() ? nullptr : it->second;
}

}  // namespace resort
