// Component types known to the scene loader, by the name the scene file uses.
#pragma once

#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "platform/object.h"

namespace resort {

// Makes a detached component; the loader sets its fields before attaching it, so onAttach sees them.
using ComponentFactory = std::unique_ptr<Component> (*)();

bool registerComponentType(std::string_view name, ComponentFactory factory);
// Null when no type of that name is registered.
ComponentFactory findComponentType(std::string_view name);

}  // namespace resort

// In the class body: the name the scene file and the state dump use, and the behaviour hooks the type
// has code for.
#define RESORT_COMPONENT(Type)                                                                      \
    std::string_view typeName() const override {                                                    \
        return #Type;                                                                               \
    }                                                                                               \
    uint8_t overriddenHooks() const override {                                                      \
        /* In the class's own scope, so hooks it keeps private count too. */                        \
        return [](const auto& self) -> uint8_t {                                                    \
            using T = std::remove_cvref_t<decltype(self)>;                                          \
            using B = ::resort::Behaviour;                                                          \
            if constexpr (!std::is_base_of_v<B, T>) {                                               \
                return 0;                                                                           \
            } else {                                                                                \
                return ::resort::detail::hookBits(                                                  \
                    typeid(self) == typeid(T), std::is_same_v<decltype(&T::update), void (B::*)()>, \
                    std::is_same_v<decltype(&T::onZoneEnter), void (B::*)(::resort::Collider&)>,    \
                    std::is_same_v<decltype(&T::onZoneStay), void (B::*)(::resort::Collider&)>,     \
                    std::is_same_v<decltype(&T::onZoneExit), void (B::*)(::resort::Collider&)>);    \
            }                                                                                       \
        }(*this);                                                                                   \
    }

// In the class's .cpp, inside namespace resort: makes the type loadable from scene files.
#define RESORT_REGISTER_COMPONENT(Type)                                                      \
    [[maybe_unused]] static const bool kRegistered_##Type = ::resort::registerComponentType( \
        #Type, []() -> std::unique_ptr<::resort::Component> { return std::make_unique<Type>(); })
