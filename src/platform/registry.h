// Component types known to the scene loader, by the name the scene file uses.
#pragma once

#include <memory>
#include <string_view>

#include "platform/object.h"

namespace resort {

// Makes a detached component; the loader sets its fields before attaching it, so onAttach sees them.
using ComponentFactory = std::unique_ptr<Component> (*)();

bool registerComponentType(std::string_view name, ComponentFactory factory);
// Null when no type of that name is registered.
ComponentFactory findComponentType(std::string_view name);

}  // namespace resort

// In the class body: the name the scene file and the state dump use.
#define RESORT_COMPONENT(Type)                   \
    std::string_view typeName() const override { \
        return #Type;                            \
    }

// In the class's .cpp, inside namespace resort: makes the type loadable from scene files.
#define RESORT_REGISTER_COMPONENT(Type)                                                      \
    [[maybe_unused]] static const bool kRegistered_##Type = ::resort::registerComponentType( \
        #Type, []() -> std::unique_ptr<::resort::Component> { return std::make_unique<Type>(); })
