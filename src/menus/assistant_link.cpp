/*
 * Gets and sets a worker's capacity and speed without knowing its class. The four public functions
 * go through access, which finds the worker component and passes a OneField visitor to its
 * visitFields. The visitor picks out the field by name and type, overwrites it if a value was
 * given, and keeps the result in found. An empty result therefore means that nothing was read or
 * written.
 */
#include "menus/assistant_link.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/fields.h"

namespace resort::assistantlink {

namespace {

// Reads or writes one int or float field by name and ignores every other field.
template <class T>
class OneField final : public FieldVisitor {
  public:
    OneField(const char* name, const T* write) : name_(name), write_(write) {}
    std::optional<T> found;

    void operator()(const char* n, int& v) override { visit(n, v); }
    void operator()(const char* n, float& v) override { visit(n, v); }
    void operator()(const char*, bool&) override {}
    void operator()(const char*, std::string&) override {}
    void operator()(const char*, Vec2&) override {}
    void operator()(const char*, Vec3&) override {}
    void operator()(const char*, Vec4&) override {}
    void operator()(const char*, ObjectRef&) override {}
    void operator()(const char*, Template&) override {}
    void operator()(const char*, std::vector<int>&) override {}
    void operator()(const char*, std::vector<float>&) override {}
    void operator()(const char*, std::vector<std::string>&) override {}
    void operator()(const char*, std::vector<Vec3>&) override {}
    void operator()(const char*, std::vector<Vec4>&) override {}
    void operator()(const char*, std::vector<ObjectRef>&) override {}

  protected:
    bool componentRef(const char*, ObjectRef&, HasComponent) override { return false; }
    bool componentRefList(const char*, std::vector<ObjectRef>&, HasComponent) override { return false; }

  private:
    template <class U>
    void visit(const char* n, U& v) {
        // The type has to match as well as the name: setSpeed on a worker whose "speed" is an int
        // changes nothing and returns false.
        if constexpr (std::is_same_v<U, T>) {
            // Only the first field with this name counts; a later duplicate is neither read nor
            // written.
            if (found || std::strcmp(n, name_) != 0) return;
            if (write_) v = *write_;
            // Taken after the write, so a setter's result holds the new value and a getter's the
            // untouched one.
            found = v;
        }
    }
    const char* name_;
    const T* write_;
};

Component* worker(const ObjectRef& object) {
    if (!object) return nullptr;
    for (const auto& c : object->components())
        if (c->typeName() == kWorkerType) return c.get();
    return nullptr;
}

// A null write pointer makes this a read. The pointer is used only during the visitFields call, so
// the setters can pass the address of their own parameter.
template <class T>
std::optional<T> access(const ObjectRef& object, const char* field, const T* write) {
    Component* c = worker(object);
    if (!c) return std::nullopt;
    OneField<T> visitor(field, write);
    c->visitFields(visitor);
    return visitor.found;
}

}  // namespace

std::optional<int> capacity(const ObjectRef& w) {
    return access<int>(w, kCapacityField, nullptr);
}

std::optional<float> speed(const ObjectRef& w) {
    return access<float>(w, kSpeedField, nullptr);
}

bool setCapacity(const ObjectRef& w, int value) {
    return access<int>(w, kCapacityField, &value).has_value();
}

bool setSpeed(const ObjectRef& w, float value) {
    return access<float>(w, kSpeedField, &value).has_value();
}

}  // namespace resort::assistantlink
