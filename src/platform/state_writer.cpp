/*
 * Builds a JSON document through lightweight handles and turns it into text or a file. StateWriter
 * handles an object and StateList an array; each holds a shared pointer to one StateDoc plus a
 * JSON pointer naming its place, and looks that place up again on each call. Nested handles
 * therefore write into the same tree and keep it alive, even after the parent handle is gone.
 * Component fields enter the same tree through WriterVisitor. Object keys are dumped in sorted
 * order, whatever order they were set in.
 */
#include "platform/state_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "platform/fields.h"
#include "platform/numtext.h"
#include "platform/object.h"
#include "platform/output_file.h"
#include "platform/scene.h"

namespace resort {

using Json = nlohmann::json;

namespace detail {
// Owned jointly by the handles made from it, and freed with the last one.
struct StateDoc {
    Json root = Json::object();
};
}  // namespace detail

namespace {

// Creates missing object keys on the way instead of failing. Use the returned reference at once
// and do not keep it: growing an array can move its elements, which is why handles store pointer
// text instead.
Json& node(detail::StateDoc& doc, const std::string& pointer) {
    return doc.root[Json::json_pointer(pointer)];
}

// Going through json_pointer escapes the key: "a/b" under "/x" becomes "/x/a~1b". Plain joining
// would give "/x/a/b", which names two levels.
std::string child(const std::string& pointer, std::string_view key) {
    return (Json::json_pointer(pointer) / std::string(key)).to_string();
}

// The double that prints as the shortest decimal reading back as this float (0.1f dumps as 0.1), made
// without the C library's locale-dependent conversions.
Json shortest(float f) {
    // JSON has no NaN or infinity, so these are written as null.
    if (!std::isfinite(f)) return nullptr;
    // Widening alone would dump 0.1f as 0.10000000149011612; parsing its short text yields the
    // double that dumps as 0.1. The widened value remains as the fallback if parsing leaves `d`
    // alone.
    double d = static_cast<double>(f);
    numtext::parseNumber(numtext::general(f, numtext::cForm()), d);
    return d;
}

// Reads `n` floats starting at `v`. Callers pass the address of x, so the vector types must keep
// their components adjacent and in x, y, z, w order.
Json vec(const float* v, int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) a.push_back(shortest(v[i]));
    return a;
}

// Climbs from the object to its root, putting each parent's name in front: "Knob", then
// "Door/Knob", then "House/Door/Knob". An empty reference gives null. Names are not escaped, and
// siblings with the same name share a path.
Json pathOf(const ObjectRef& ref) {
    if (!ref) return nullptr;
    std::string path = ref->name();
    for (const Transform* t = ref->transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path;
}

// Copies a component's fields into one JSON object, keyed by field name. The references are
// non-const because the visitor interface requires it; values are only read here. `out_` points
// into the document, so a visitor should live no longer than a single visit.
class WriterVisitor final : public FieldVisitor {
  public:
    explicit WriterVisitor(Json& out) : out_(out) {}
    using FieldVisitor::operator();

    void operator()(const char* name, bool& v) override { out_[name] = v; }
    void operator()(const char* name, int& v) override { out_[name] = v; }
    void operator()(const char* name, float& v) override { out_[name] = shortest(v); }
    void operator()(const char* name, std::string& v) override { out_[name] = v; }
    void operator()(const char* name, Vec2& v) override { out_[name] = vec(&v.x, 2); }
    void operator()(const char* name, Vec3& v) override { out_[name] = vec(&v.x, 3); }
    void operator()(const char* name, Vec4& v) override { out_[name] = vec(&v.x, 4); }
    void operator()(const char* name, ObjectRef& v) override { out_[name] = pathOf(v); }
    void operator()(const char* name, Template& v) override {
        out_[name] = v ? Json(v.name()) : Json(nullptr);
    }
    void operator()(const char* name, std::vector<int>& v) override { out_[name] = v; }
    void operator()(const char* name, std::vector<float>& v) override {
        Json a = Json::array();
        for (float f : v) a.push_back(shortest(f));
        out_[name] = std::move(a);
    }
    void operator()(const char* name, std::vector<std::string>& v) override { out_[name] = v; }
    void operator()(const char* name, std::vector<Vec3>& v) override {
        Json a = Json::array();
        for (const Vec3& e : v) a.push_back(vec(&e.x, 3));
        out_[name] = std::move(a);
    }
    void operator()(const char* name, std::vector<Vec4>& v) override {
        Json a = Json::array();
        for (const Vec4& e : v) a.push_back(vec(&e.x, 4));
        out_[name] = std::move(a);
    }
    void operator()(const char* name, std::vector<ObjectRef>& v) override {
        // The component filter is unused when writing, so null is enough and both kinds of
        // reference list come out as arrays of paths.
        componentRefList(name, v, nullptr);
    }

  protected:
    bool componentRef(const char* name, ObjectRef& o, HasComponent) override {
        out_[name] = pathOf(o);
        return false;
    }
    bool componentRefList(const char* name, std::vector<ObjectRef>& list, HasComponent) override {
        Json a = Json::array();
        for (const ObjectRef& o : list) a.push_back(pathOf(o));
        out_[name] = std::move(a);
        return false;
    }

  private:
    Json& out_;
};

}  // namespace

// ---- StateWriter ----

StateWriter::StateWriter() : doc_(std::make_shared<detail::StateDoc>()) {}
// `pointer` must already be escaped, as child() returns it.
StateWriter::StateWriter(std::shared_ptr<detail::StateDoc> doc, std::string pointer)
    : doc_(std::move(doc)), pointer_(std::move(pointer)) {}

// As with the other setters, setting a key again replaces its value. If that key held an object or
// array, handles to it still point there, and writing through them throws once a plain value such
// as a bool or string has taken its place.
void StateWriter::set(std::string_view key, bool v) {
    node(*doc_, pointer_)[std::string(key)] = v;
}
void StateWriter::set(std::string_view key, double v) {
    node(*doc_, pointer_)[std::string(key)] = std::isfinite(v) ? Json(v) : Json(nullptr);
}
void StateWriter::set(std::string_view key, float v) {
    node(*doc_, pointer_)[std::string(key)] = shortest(v);
}
void StateWriter::set(std::string_view key, std::string_view v) {
    node(*doc_, pointer_)[std::string(key)] = std::string(v);
}
void StateWriter::set(std::string_view key, const Vec2& v) {
    node(*doc_, pointer_)[std::string(key)] = vec(&v.x, 2);
}
void StateWriter::set(std::string_view key, const Vec3& v) {
    node(*doc_, pointer_)[std::string(key)] = vec(&v.x, 3);
}
void StateWriter::set(std::string_view key, const Vec4& v) {
    node(*doc_, pointer_)[std::string(key)] = vec(&v.x, 4);
}
void StateWriter::setInt(std::string_view key, int64_t v) {
    node(*doc_, pointer_)[std::string(key)] = v;
}
// Kept apart from setInt() so that values above the int64_t maximum, such as 18446744073709551615,
// are not turned negative.
void StateWriter::setUnsigned(std::string_view key, uint64_t v) {
    node(*doc_, pointer_)[std::string(key)] = v;
}
void StateWriter::setNull(std::string_view key) {
    node(*doc_, pointer_)[std::string(key)] = nullptr;
}

StateWriter StateWriter::object(std::string_view key) {
    Json& v = node(*doc_, pointer_)[std::string(key)];
    // An object already under this key is kept, so asking twice adds to the same one; a value of
    // another type is replaced.
    if (!v.is_object()) v = Json::object();
    return StateWriter(doc_, child(pointer_, key));
}

StateList StateWriter::array(std::string_view key) {
    Json& v = node(*doc_, pointer_)[std::string(key)];
    // An existing array keeps its elements, and later adds go after them.
    if (!v.is_array()) v = Json::array();
    return StateList(doc_, child(pointer_, key));
}

// Writes the fields directly into this writer's object, not under a key of their own, so a field
// named like an existing key overwrites it. Call object() first to keep components apart.
void StateWriter::fields(Component& component) {
    WriterVisitor visitor(node(*doc_, pointer_));
    component.visitFields(visitor);
}

std::string StateWriter::str(int indent) const {
    // Dumps only this writer's part of the tree. A negative indent gives one compact line, while 0
    // still breaks lines. Strings must be valid UTF-8, or dump() throws.
    return node(*doc_, pointer_).dump(indent < 0 ? -1 : indent);
}

void StateWriter::writeFile(const std::string& path) const {
    writeOutputFile(path, str(2) + "\n");
}

// ---- StateList ----

StateList::StateList(std::shared_ptr<detail::StateDoc> doc, std::string pointer)
    : doc_(std::move(doc)), pointer_(std::move(pointer)) {}

void StateList::add(bool v) {
    node(*doc_, pointer_).push_back(v);
}
void StateList::add(double v) {
    node(*doc_, pointer_).push_back(std::isfinite(v) ? Json(v) : Json(nullptr));
}
void StateList::add(float v) {
    node(*doc_, pointer_).push_back(shortest(v));
}
void StateList::add(std::string_view v) {
    node(*doc_, pointer_).push_back(std::string(v));
}
void StateList::add(const Vec3& v) {
    node(*doc_, pointer_).push_back(vec(&v.x, 3));
}
void StateList::addInt(int64_t v) {
    node(*doc_, pointer_).push_back(v);
}
void StateList::addUnsigned(uint64_t v) {
    node(*doc_, pointer_).push_back(v);
}
size_t StateList::size() const {
    return node(*doc_, pointer_).size();
}

// The new element is addressed by its index: the third item added to "/items" gets "/items/2".
// Lists only grow at the end, so that index still names the same element after later adds, even
// when the array's storage moves.
StateWriter StateList::addObject() {
    Json& a = node(*doc_, pointer_);
    a.push_back(Json::object());
    return StateWriter(doc_, child(pointer_, std::to_string(a.size() - 1)));
}

StateList StateList::addArray() {
    Json& a = node(*doc_, pointer_);
    a.push_back(Json::array());
    return StateList(doc_, child(pointer_, std::to_string(a.size() - 1)));
}

}  // namespace resort
