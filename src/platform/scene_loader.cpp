#include "platform/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/object_desc.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace resort {

using Json = nlohmann::json;

namespace {

// Limits on what one scene file, with the prefabs it uses, may ask of the loader.
constexpr int kMaxObjectDepth = 64;       // levels of objects under objects, prefabs expanded
constexpr size_t kMaxObjects = 100000;    // objects of a scene with its templates, prefab copies included
constexpr size_t kMaxPrefabNesting = 16;  // prefab files opened inside prefab files
constexpr int kMaxJsonDepth = 128;        // arrays and objects inside each other in one file
constexpr size_t kMaxFileBytes = size_t{16} << 20;  // one scene or prefab file

// A piece of the file quoted in a message: at most 64 characters.
std::string clip(const std::string& s) {
    return s.size() > 64 ? s.substr(0, 61) + "..." : s;
}

// Bytes of a file never reach a message as they are: anything but printable ASCII is written \xNN, and
// a message is one line of bounded length.
std::string printable(std::string_view s, size_t limit) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        if (c >= 0x20 && c < 0x7f) {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

[[noreturn]] void raise(const std::string& message) {
    throw SceneError(printable(message, 1000));
}

std::string shortDump(const Json& v) {
    // Small values whole; a large one is cut before it is written out.
    Json cut = v;
    if (cut.is_array() && cut.size() > 8) cut.erase(cut.begin() + 8, cut.end());
    if (cut.is_object() && cut.size() > 8) cut = Json::object({{"...", "..."}});
    const std::string s =
        printable(cut.dump(-1, ' ', /*ensure_ascii=*/true, Json::error_handler_t::replace), 64);
    return s.size() > 48 ? s.substr(0, 45) + "..." : s;
}

bool isNumber(const Json& v) {
    return v.is_number();
}

// Every message reads "<file>: <object path>: <field>: <problem>".
[[noreturn]] void fail(const std::string& file, const std::string& where, const std::string& field,
                       const std::string& what) {
    // A path deep in a tree keeps its end, where the fault is.
    const std::string place = where.size() > 160 ? "..." + where.substr(where.size() - 157) : where;
    std::string msg = printable(file, 200) + ": " + printable(place, 200);
    if (!field.empty()) msg += ": " + printable(field, 80);
    raise(msg + ": " + printable(what, 400));
}

std::optional<float> toFloat(const Json& v) {
    if (!isNumber(v)) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(d);
}

std::optional<int> toInt(const Json& v) {
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(u);
    }
    if (v.is_number_integer()) {
        const int64_t i = v.get<int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(i);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(d);
    }
    return std::nullopt;
}

// An array of exactly n numbers into out[0..n).
bool toFloats(const Json& v, size_t n, float* out) {
    if (!v.is_array() || v.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        const std::optional<float> f = toFloat(v[i]);
        if (!f) return false;
        out[i] = *f;
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// [r,g,b,a], [r,g,b] (opaque), "#RRGGBB" or "#RRGGBBAA".
std::optional<Vec4> toVec4(const Json& v) {
    Vec4 out(1.0f);
    if (v.is_array() && v.size() == 3 && toFloats(v, 3, &out.x)) return out;
    if (toFloats(v, 4, &out.x)) return out;
    if (!v.is_string()) return std::nullopt;
    const std::string& s = v.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
    for (size_t i = 1; i + 1 < s.size(); i += 2) {
        const int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[static_cast<int>(i / 2)] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return out;
}

bool isPathOrNull(const Json& v) {
    return v.is_null() || v.is_string();
}

// ---- parsing: JSON into validated descriptions ----

struct SceneDesc {
    std::vector<ObjectDesc> objects;
    std::vector<ObjectDesc> templates;
};

// Objects of one tree below (and including) `d`, and its height in levels.
void measure(const ObjectDesc& d, size_t& count, int& height, int depth = 1) {
    ++count;
    height = std::max(height, depth);
    for (const ObjectDesc& c : d.children) measure(c, count, height, depth + 1);
}

// Names of the fields of a component type that hold object paths: the only strings a prefab's "./"
// paths are rewritten in.
class RefFieldLister final : public FieldVisitor {
  public:
    std::vector<std::string> names;
    std::vector<std::string> templates;  // names of the Template fields

    using FieldVisitor::operator();
    void operator()(const char*, bool&) override {}
    void operator()(const char*, int&) override {}
    void operator()(const char*, float&) override {}
    void operator()(const char*, std::string&) override {}
    void operator()(const char*, Vec2&) override {}
    void operator()(const char*, Vec3&) override {}
    void operator()(const char*, Vec4&) override {}
    void operator()(const char* name, Template&) override { templates.emplace_back(name); }
    void operator()(const char*, std::vector<int>&) override {}
    void operator()(const char*, std::vector<float>&) override {}
    void operator()(const char*, std::vector<std::string>&) override {}
    void operator()(const char*, std::vector<Vec3>&) override {}
    void operator()(const char*, std::vector<Vec4>&) override {}
    void operator()(const char* name, ObjectRef&) override { names.emplace_back(name); }
    void operator()(const char* name, std::vector<ObjectRef>&) override { names.emplace_back(name); }

  protected:
    bool componentRef(const char* name, ObjectRef&, HasComponent) override {
        names.emplace_back(name);
        return false;
    }
    bool componentRefList(const char* name, std::vector<ObjectRef>&, HasComponent) override {
        names.emplace_back(name);
        return false;
    }
};

// Prefab files read while one scene file loads: each is read and parsed once, however often it is used.
struct Prefabs {
    struct Loaded {
        ObjectDesc root;  // "./" paths still relative to this root
        size_t objects = 0;
        int height = 0;
    };

    std::string dir;
    std::map<std::string, std::shared_ptr<const Loaded>> loaded;
    std::vector<std::string> opening;  // the prefabs being parsed, outermost first: a repeat is a cycle
    size_t objects = 0;                // every object made so far, prefab copies included
    std::map<std::string, RefFieldLister> fieldKinds;

    // The fields of the component's type that hold object paths, and those that name templates.
    const RefFieldLister& fieldsOf(const ComponentDesc& c) {
        auto it = fieldKinds.find(c.type);
        if (it == fieldKinds.end()) {
            RefFieldLister lister;
            c.factory()->visitFields(lister);
            it = fieldKinds.emplace(c.type, std::move(lister)).first;
        }
        return it->second;
    }
};

std::string readFile(const std::string& path, const char* what);
Json parseJson(std::string_view text, const std::string& file);
bool isPlainName(const std::string& name);

class Parser {
  public:
    // `context` says where the file is used when it is a prefab (empty for the file being loaded).
    Parser(std::string file, std::string context, Prefabs& prefabs, bool isPrefab)
        : file_(std::move(file)), context_(std::move(context)), prefabs_(prefabs), isPrefab_(isPrefab) {}

    SceneDesc scene(const Json& root) {
        if (!root.is_object()) fail("top level", "", "expected an object with \"objects\" and \"templates\"");
        SceneDesc out;
        for (const auto& [key, value] : root.items()) {
            if (key != "objects" && key != "templates")
                fail("top level", key, "unknown key (expected \"objects\" or \"templates\")");
            if (!value.is_array()) fail("top level", key, "expected an array of objects");
        }
        if (const auto it = root.find("objects"); it != root.end())
            for (size_t i = 0; i < it->size(); ++i) out.objects.push_back(object((*it)[i], "", "", i, 1));
        relative_ = true;
        if (const auto it = root.find("templates"); it != root.end())
            for (size_t i = 0; i < it->size(); ++i) {
                ObjectDesc t = object((*it)[i], "", "template ", i, 1);
                for (const ObjectDesc& other : out.templates)
                    if (other.name == t.name)
                        fail("template " + t.name, "name", "a second template of this name");
                t.file = file_;
                out.templates.push_back(std::move(t));
            }
        return out;
    }

    // A prefab file holds one object, written as in a scene (it may itself be a prefab instance).
    // `depth` is the level its first use puts the root at: a prefab too deep there fails while it is
    // read, before the levels of every file add up on the stack.
    Prefabs::Loaded prefab(const Json& root, int depth) {
        relative_ = true;
        Prefabs::Loaded out;
        out.root = object(root, "", "", 0, depth);
        measure(out.root, out.objects, out.height);
        return out;
    }

  private:
    // Every message reads "<file>: <object path>: <field>: <problem>", and where a prefab is read, where
    // it is used.
    [[noreturn]] void fail(const std::string& where, const std::string& field,
                           const std::string& what) const {
        resort::fail(file_, where, field,
                     what + (context_.empty() ? "" : " (prefab used at " + context_ + ")"));
    }

    void countObjects(size_t n, const std::string& where) {
        if (n > kMaxObjects - prefabs_.objects)
            fail(where, "", "more than " + std::to_string(kMaxObjects) + " objects (prefab copies included)");
        prefabs_.objects += n;
    }

    // `parentPath` is the parent's path ("" at the top), `prefix` marks templates in messages, `depth`
    // counts levels from the file's roots (1 for a root).
    ObjectDesc object(const Json& j, const std::string& parentPath, const std::string& prefix, size_t index,
                      int depth) {
        const std::string unnamed =
            prefix + (parentPath.empty() ? "" : parentPath + "/") + "(item " + std::to_string(index) + ")";
        if (!j.is_object()) fail(unnamed, "", "expected an object, got " + shortDump(j));
        if (depth > kMaxObjectDepth)
            fail(unnamed, "", "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        if (j.contains("prefab")) return instance(j, parentPath, prefix, unnamed, depth);
        const auto nameIt = j.find("name");
        if (nameIt == j.end()) fail(unnamed, "name", "missing (every object needs a name)");
        ObjectDesc d;
        d.name = nameOf(*nameIt, unnamed, prefix, parentPath);
        countObjects(1, unnamed);
        const std::string path = parentPath.empty() ? d.name : parentPath + "/" + d.name;
        const std::string where = prefix + path;

        for (const auto& [key, v] : j.items()) {
            if (key == "name") continue;
            if (objectKey(d, key, v, where)) continue;
            if (key == "components") {
                if (!v.is_array()) fail(where, key, "expected an array of components");
                for (const Json& c : v) d.components.push_back(component(c, where));
            } else if (key == "children") {
                addChildren(d, v, path, prefix, depth, where);
            } else {
                fail(where, key,
                     "unknown key (expected name, tag, active, position, rotation, scale, components, "
                     "children, or prefab)");
            }
        }
        return d;
    }

    std::string nameOf(const Json& v, const std::string& unnamed, const std::string& prefix,
                       const std::string& parentPath) const {
        if (!v.is_string() || v.get_ref<const std::string&>().empty())
            fail(unnamed, "name", "expected a non-empty string, got " + shortDump(v));
        const std::string name = v.get<std::string>();
        if (name.find('/') != std::string::npos || name == "." || name == "..")
            fail(prefix + (parentPath.empty() ? "" : parentPath + "/") + name, "name",
                 "a name may not contain '/' or be \".\" or \"..\" (paths would be ambiguous)");
        return name;
    }

    // The keys an object and an override share; false for any other key.
    bool objectKey(ObjectDesc& d, const std::string& key, const Json& v, const std::string& where) const {
        if (key == "tag") {
            if (!v.is_string()) fail(where, key, "expected a string, got " + shortDump(v));
            d.tag = v.get<std::string>();
        } else if (key == "active") {
            if (!v.is_boolean()) fail(where, key, "expected true or false, got " + shortDump(v));
            d.active = v.get<bool>();
        } else if (key == "position" || key == "rotation") {
            Vec3& out = key == "position" ? d.position : d.rotation;
            if (!toFloats(v, 3, &out.x)) fail(where, key, "expected [x, y, z], got " + shortDump(v));
        } else if (key == "scale") {
            if (const std::optional<float> s = toFloat(v)) {
                d.scale = Vec3(*s);
            } else if (!toFloats(v, 3, &d.scale.x)) {
                fail(where, key, "expected [x, y, z] or one number, got " + shortDump(v));
            }
        } else {
            return false;
        }
        return true;
    }

    void addChildren(ObjectDesc& d, const Json& v, const std::string& path, const std::string& prefix,
                     int depth, const std::string& where) {
        if (!v.is_array()) fail(where, "children", "expected an array of objects");
        for (size_t i = 0; i < v.size(); ++i) d.children.push_back(object(v[i], path, prefix, i, depth + 1));
    }

    ComponentDesc component(const Json& c, const std::string& where) const {
        if (!c.is_object()) fail(where, "components", "expected an object, got " + shortDump(c));
        const auto typeIt = c.find("type");
        if (typeIt == c.end() || !typeIt->is_string())
            fail(where, "components", "a component needs \"type\": \"TypeName\", got " + shortDump(c));
        ComponentDesc d;
        d.type = typeIt->get<std::string>();
        d.factory = findComponentType(d.type);
        if (isPrefab_) d.prefab = file_;
        if (!d.factory) fail(where, "component " + d.type, "unknown component type");
        for (const auto& [key, v] : c.items()) {
            if (key == "type") continue;
            if (key == "enabled") {
                if (!v.is_boolean())
                    fail(where, d.type + ".enabled", "expected true or false, got " + shortDump(v));
                d.enabled = v.get<bool>();
                continue;
            }
            d.fields[key] = v;
        }
        return d;
    }

    // {"prefab": name, ...}: a copy of the prefab's object with this file's changes.
    ObjectDesc instance(const Json& j, const std::string& parentPath, const std::string& prefix,
                        const std::string& unnamed, int depth) {
        const Json& nameJson = j["prefab"];
        if (!nameJson.is_string() || !isPlainName(nameJson.get<std::string>()))
            fail(unnamed, "prefab",
                 "expected a prefab name (a file stem in the prefab folder), got " + shortDump(nameJson));
        const std::string prefabName = nameJson.get<std::string>();
        // Messages about the prefab file say where it is used, by the copy's name when it has one.
        std::string usedAt = unnamed;
        if (const auto it = j.find("name"); it != j.end() && it->is_string())
            usedAt = prefix + (parentPath.empty() ? "" : parentPath + "/") + it->get<std::string>();
        const std::shared_ptr<const Prefabs::Loaded> base = loadPrefab(prefabName, usedAt, depth);
        if (depth - 1 + base->height > kMaxObjectDepth)
            fail(unnamed, "prefab",
                 "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels with prefab \"" +
                     prefabName + "\"");
        countObjects(base->objects, unnamed);

        ObjectDesc d = base->root;
        if (const auto it = j.find("name"); it != j.end()) d.name = nameOf(*it, unnamed, prefix, parentPath);
        const std::string path = parentPath.empty() ? d.name : parentPath + "/" + d.name;
        const std::string where = prefix + path;
        rebase(d, path);

        for (const auto& [key, v] : j.items()) {
            if (key == "prefab" || key == "name" || key == "overrides" || key == "children") continue;
            if (objectKey(d, key, v, where)) continue;
            if (key == "components") {
                overrideComponents(d, v, where);
            } else {
                fail(where, key,
                     "unknown key of a prefab instance (expected prefab, name, tag, active, position, "
                     "rotation, "
                     "scale, components, overrides, children)");
            }
        }
        if (const auto it = j.find("overrides"); it != j.end()) {
            if (!it->is_object())
                fail(where, "overrides", "expected an object of object paths in the prefab");
            for (const auto& [target, change] : it->items())
                overrideObject(d, target, change, path, prefix, depth);
        }
        if (const auto it = j.find("children"); it != j.end())
            addChildren(d, *it, path, prefix, depth, where);
        return d;
    }

    std::shared_ptr<const Prefabs::Loaded> loadPrefab(const std::string& name, const std::string& where,
                                                      int depth) {
        if (const auto it = prefabs_.loaded.find(name); it != prefabs_.loaded.end()) return it->second;
        const auto& opening = prefabs_.opening;
        if (std::find(opening.begin(), opening.end(), name) != opening.end()) {
            std::string chain;
            for (const std::string& o : opening) chain += o + " -> ";
            fail(where, "prefab", "prefab \"" + name + "\" includes itself (" + chain + name + ")");
        }
        if (opening.size() >= kMaxPrefabNesting)
            fail(where, "prefab",
                 "prefabs nested deeper than " + std::to_string(kMaxPrefabNesting) + " files");
        const std::string path = (prefabs_.dir.empty() ? std::string() : prefabs_.dir + "/") + name + ".json";
        const std::string usedAt = file_ + ": " + where + (context_.empty() ? "" : ", " + context_);
        std::string text;
        try {
            text = readFile(path, "prefab");
        } catch (const SceneError& e) {
            fail(where, "prefab", std::string(e.what()));
        }
        Json root;
        try {
            root = parseJson(text, path);
        } catch (const SceneError& e) {
            raise(std::string(e.what()) + " (prefab used at " + usedAt + ")");
        }
        prefabs_.opening.push_back(name);
        Parser inner(path, usedAt, prefabs_, /*isPrefab=*/true);
        auto loaded = std::make_shared<Prefabs::Loaded>(inner.prefab(root, depth));
        prefabs_.opening.pop_back();
        prefabs_.loaded.emplace(name, loaded);
        return loaded;
    }

    // A prefab's "./" paths start at its root; here they become this file's paths to the same objects:
    // from the scene's roots, or "./" paths again inside a template or another prefab.
    void rebase(ObjectDesc& d, const std::string& path) {
        std::string base;
        if (!relative_) {
            base = path;
        } else if (const size_t slash = path.find('/'); slash != std::string::npos) {
            base = "./" + path.substr(slash + 1);
        } else {
            return;  // the instance is the root of a template or prefab: "./" keeps its meaning
        }
        const auto rewrite = [&base](Json& v) {
            if (!v.is_string()) return;
            const std::string& s = v.get_ref<const std::string&>();
            if (s == ".") {
                v = base;
            } else if (s.rfind("./", 0) == 0) {
                v = base + s.substr(1);
            }
        };
        std::vector<ObjectDesc*> stack{&d};
        while (!stack.empty()) {
            ObjectDesc* o = stack.back();
            stack.pop_back();
            for (ComponentDesc& c : o->components)
                for (const std::string& field : prefabs_.fieldsOf(c).names) {
                    const auto it = c.fields.find(field);
                    if (it == c.fields.end()) continue;
                    if (it->is_array()) {
                        for (Json& e : *it) rewrite(e);
                    } else {
                        rewrite(*it);
                    }
                }
            for (ObjectDesc& child : o->children) stack.push_back(&child);
        }
    }

    // {"Type": {"field": value, "enabled": bool}}: changes to the object's one component of each type.
    void overrideComponents(ObjectDesc& d, const Json& v, const std::string& where) const {
        if (!v.is_object())
            fail(where, "components",
                 "expected an object of component types and field changes, got " + shortDump(v));
        for (const auto& [type, changes] : v.items()) {
            ComponentDesc* target = nullptr;
            int matches = 0;
            for (ComponentDesc& c : d.components)
                if (c.type == type) {
                    target = target ? target : &c;
                    ++matches;
                }
            if (!target)
                fail(where, "component " + type, "the prefab's object has no component of this type");
            if (matches > 1)
                fail(where, "component " + type,
                     "the prefab's object has " + std::to_string(matches) + " components of this type");
            if (!changes.is_object())
                fail(where, "component " + type,
                     "expected an object of field changes, got " + shortDump(changes));
            for (const auto& [key, value] : changes.items()) {
                if (key == "type") fail(where, type + ".type", "a component's type cannot be changed");
                if (key == "enabled") {
                    if (!value.is_boolean())
                        fail(where, type + ".enabled", "expected true or false, got " + shortDump(value));
                    target->enabled = value.get<bool>();
                    continue;
                }
                target->fields[key] = value;
            }
        }
    }

    // "Path/In/Prefab": {tag, active, position, rotation, scale, components, children}.
    void overrideObject(ObjectDesc& d, const std::string& target, const Json& change, const std::string& path,
                        const std::string& prefix, int depth) {
        const std::string where = prefix + path;
        ObjectDesc* o = &d;
        int levels = 0;
        std::string_view rest = target;
        if (rest.empty() || rest == "." || rest.rfind("./", 0) == 0 || rest.back() == '/')
            fail(where, "overrides",
                 "expected a path below the prefab's root (\"Child/Grandchild\"), got \"" + clip(target) +
                     "\"");
        while (!rest.empty()) {
            const size_t slash = rest.find('/');
            const std::string_view part = rest.substr(0, slash);
            ObjectDesc* next = nullptr;
            for (ObjectDesc& c : o->children)
                if (c.name == part) {
                    next = &c;
                    break;
                }
            if (!next) fail(where, "overrides", "the prefab has no object at \"" + clip(target) + "\"");
            o = next;
            ++levels;
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
        const std::string targetPath = path + "/" + target;
        const std::string targetWhere = prefix + targetPath;
        if (!change.is_object())
            fail(targetWhere, "overrides", "expected an object, got " + shortDump(change));
        for (const auto& [key, v] : change.items()) {
            if (objectKey(*o, key, v, targetWhere)) continue;
            if (key == "components") {
                overrideComponents(*o, v, targetWhere);
            } else if (key == "children") {
                addChildren(*o, v, targetPath, prefix, depth + levels, targetWhere);
            } else {
                fail(targetWhere, key,
                     "unknown key of an override (expected tag, active, position, rotation, scale, "
                     "components, "
                     "children)");
            }
        }
    }

    std::string file_;
    std::string context_;
    Prefabs& prefabs_;
    bool isPrefab_;
    bool relative_ = false;  // parsing templates or a prefab: "./" paths start at the current root
};

// Line and column (from 1) of the character at `offset`.
std::string position(std::string_view text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < std::min(offset, text.size()); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether a JSON number token stays inside the double range (anything closer to zero reads as zero).
// Decided from its digits and exponent, so the reader's locale cannot change the answer.
bool numberInRange(std::string_view t) {
    size_t i = t.empty() || t[0] != '-' ? 0 : 1;
    long long magnitude = 0;  // the power of ten of the first significant digit
    bool significant = false;
    long long intDigits = 0, leadingFractionZeros = 0;
    for (; i < t.size() && isDigit(t[i]); ++i) {
        if (t[i] != '0' || significant) {
            significant = true;
            intDigits = std::min(intDigits + 1, 1LL << 40);
        }
    }
    if (i < t.size() && t[i] == '.')
        for (++i; i < t.size() && isDigit(t[i]); ++i) {
            if (significant) continue;
            if (t[i] == '0') {
                leadingFractionZeros = std::min(leadingFractionZeros + 1, 1LL << 40);
            } else {
                significant = true;
                magnitude = -(leadingFractionZeros + 1);
            }
        }
    if (!significant) return true;  // zero
    if (intDigits > 0) magnitude = intDigits - 1;
    long long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool negative = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        for (; i < t.size() && isDigit(t[i]); ++i)
            exponent = std::min(exponent * 10 + (t[i] - '0'), 1LL << 40);
        if (negative) exponent = -exponent;
    }
    const long long power = magnitude + exponent;
    if (power < std::numeric_limits<double>::max_exponent10) return true;
    if (power > std::numeric_limits<double>::max_exponent10) return false;
    std::istringstream in{std::string(t)};
    in.imbue(std::locale::classic());
    double d = 0.0;
    in >> d;
    return !in.fail() && std::isfinite(d);
}

// What the JSON reader would crash or throw on, found before it runs: nesting deeper than the limit
// (the reader, the document and every walk over it recurse per level) and numbers beyond the double
// range. Strings and comments are skipped as the reader skips them; anything else malformed is left
// to the reader's own message.
void preScan(std::string_view text, const std::string& file) {
    const size_t n = text.size();
    int depth = 0;
    for (size_t i = 0; i < n;) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < n && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                raise(file + ":" + position(text, i) +
                      ": malformed JSON: arrays and objects nested deeper than " +
                      std::to_string(kMaxJsonDepth) + " levels");
            ++i;
        } else if (c == ']' || c == '}') {
            --depth;
            ++i;
        } else if (c == '-' || isDigit(c)) {
            size_t j = i + 1;
            while (j < n && (isDigit(text[j]) || text[j] == '.' || text[j] == 'e' || text[j] == 'E' ||
                             text[j] == '+' || text[j] == '-'))
                ++j;
            const std::string_view token = text.substr(i, j - i);
            if (!numberInRange(token))
                raise(file + ":" + position(text, i) +
                      ": malformed JSON: number out of range: " + printable(token, 24));
            i = j;
        } else {
            ++i;
        }
    }
}

Json parseJson(std::string_view text, const std::string& file) {
    if (text.size() > kMaxFileBytes)
        raise(file + ": larger than " + std::to_string(kMaxFileBytes >> 20) +
              " MB, the limit for scene files");
    preScan(text, file);
    try {
        return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true,
                           /*ignore_comments=*/true);
    } catch (const Json::parse_error& e) {
        // e.byte counts the characters read, the offending one included.
        const size_t end = std::min(e.byte > 0 ? e.byte - 1 : 0, text.size());
        std::string what = e.what();
        const size_t at = what.find("column ");
        const size_t colon = at == std::string::npos ? std::string::npos : what.find(": ", at);
        if (colon != std::string::npos) {
            what = what.substr(colon + 2);
        } else if (const size_t bracket = what.find("] "); bracket != std::string::npos) {
            what = what.substr(bracket + 2);
        }
        raise(file + ":" + position(text, end) + ": malformed JSON: " + printable(what, 160));
    } catch (const Json::exception& e) {
        // Whatever else the reader refuses (a number the scan let through, for one) is still one line.
        std::string what = e.what();
        if (const size_t bracket = what.find("] "); bracket != std::string::npos)
            what = what.substr(bracket + 2);
        raise(file + ": malformed JSON: " + printable(what, 160));
    }
}

// ---- building: descriptions into scene objects ----

class Builder;

class LoaderVisitor final : public FieldVisitor {
  public:
    // Plain values are set while the object is built; references once every object exists.
    enum class Phase { Values, Refs };

    // `seen` is storage the builder lends, so that a component's fields cost no allocation.
    LoaderVisitor(Builder& builder, const ComponentDesc& desc, const std::string& where, Phase phase,
                  std::vector<const Json*>& seen)
        : builder_(builder), desc_(desc), where_(where), phase_(phase), seen_(seen) {
        seen_.clear();
    }

    using FieldVisitor::operator();

    void operator()(const char* name, bool& v) override {
        if (const Json* j = plain(name)) {
            if (!j->is_boolean()) bad(name, *j, "expected true or false");
            v = j->get<bool>();
        }
    }
    void operator()(const char* name, int& v) override {
        if (const Json* j = plain(name)) v = intOf(name, *j);
    }
    void operator()(const char* name, float& v) override {
        if (const Json* j = plain(name)) v = floatOf(name, *j);
    }
    void operator()(const char* name, std::string& v) override {
        if (const Json* j = plain(name)) v = stringOf(name, *j);
    }
    void operator()(const char* name, Vec2& v) override {
        if (const Json* j = plain(name))
            if (!toFloats(*j, 2, &v.x)) bad(name, *j, "expected [x, y]");
    }
    void operator()(const char* name, Vec3& v) override {
        if (const Json* j = plain(name)) v = vec3Of(name, *j);
    }
    void operator()(const char* name, Vec4& v) override {
        if (const Json* j = plain(name)) v = vec4Of(name, *j);
    }
    void operator()(const char* name, Template& v) override;
    void operator()(const char* name, std::vector<int>& v) override { list(name, v, &LoaderVisitor::intOf); }
    void operator()(const char* name, std::vector<float>& v) override {
        list(name, v, &LoaderVisitor::floatOf);
    }
    void operator()(const char* name, std::vector<std::string>& v) override {
        list(name, v, &LoaderVisitor::stringOf);
    }
    void operator()(const char* name, std::vector<Vec3>& v) override {
        list(name, v, &LoaderVisitor::vec3Of);
    }
    void operator()(const char* name, std::vector<Vec4>& v) override {
        list(name, v, &LoaderVisitor::vec4Of);
    }

    void operator()(const char* name, ObjectRef& v) override { componentRef(name, v, nullptr); }
    void operator()(const char* name, std::vector<ObjectRef>& v) override {
        componentRefList(name, v, nullptr);
    }

    // Keys of the component that no visited field took: almost always a typo.
    void checkAllUsed() const {
        for (const auto& [key, value] : desc_.fields.items()) {
            bool used = false;
            for (const Json* s : seen_) used = used || s == &value;
            if (!used) fail(fileName(), where_, desc_.type + "." + key, "unknown field of " + desc_.type);
        }
    }

    // Whether the values phase met a reference the file sets: without one, the references phase would
    // change nothing, so the builder skips it.
    bool setsReferences() const { return setsReferences_; }

  protected:
    bool componentRef(const char* name, ObjectRef& o, HasComponent has) override;
    bool componentRefList(const char* name, std::vector<ObjectRef>& list, HasComponent has) override;

  private:
    const Json* find(const char* name) {
        const auto it = desc_.fields.find(std::string_view(name));
        if (it == desc_.fields.end()) return nullptr;
        seen_.push_back(&*it);
        return &*it;
    }
    const Json* plain(const char* name) {
        const Json* j = find(name);
        return phase_ == Phase::Values ? j : nullptr;
    }
    // Reference syntax is checked with the values, so a bad value fails before any reference is looked up.
    const Json* reference(const char* name, bool isList) {
        const Json* j = find(name);
        if (!j) return nullptr;
        setsReferences_ = true;
        if (phase_ == Phase::Values) {
            bool ok = isList ? j->is_array() : isPathOrNull(*j);
            if (isList && ok)
                for (const Json& e : *j) ok = ok && isPathOrNull(e);
            if (!ok)
                bad(name, *j,
                    isList ? "expected an array of object paths" : "expected an object path or null");
            return nullptr;
        }
        return j;
    }

    const std::string& fileName() const;
    [[noreturn]] void bad(const char* name, const Json& v, const std::string& what) const {
        fail(fileName(), where_, desc_.type + "." + name, what + ", got " + shortDump(v));
    }

    int intOf(const char* name, const Json& j) const {
        const std::optional<int> i = toInt(j);
        if (!i) bad(name, j, "expected a whole number in the int range");
        return *i;
    }
    float floatOf(const char* name, const Json& j) const {
        const std::optional<float> f = toFloat(j);
        if (!f) bad(name, j, "expected a number");
        return *f;
    }
    std::string stringOf(const char* name, const Json& j) const {
        if (!j.is_string()) bad(name, j, "expected a string");
        return j.get<std::string>();
    }
    Vec3 vec3Of(const char* name, const Json& j) const {
        Vec3 v(0.0f);
        if (!toFloats(j, 3, &v.x)) bad(name, j, "expected [x, y, z]");
        return v;
    }
    Vec4 vec4Of(const char* name, const Json& j) const {
        const std::optional<Vec4> v = toVec4(j);
        if (!v) bad(name, j, "expected [x, y, z, w], a colour [r, g, b(, a)] or \"#RRGGBB(AA)\"");
        return *v;
    }
    template <class T>
    void list(const char* name, std::vector<T>& out,
              T (LoaderVisitor::*one)(const char*, const Json&) const) {
        const Json* j = plain(name);
        if (!j) return;
        if (!j->is_array()) bad(name, *j, "expected an array");
        std::vector<T> values;
        values.reserve(j->size());
        for (const Json& e : *j) values.push_back((this->*one)(name, e));
        out = std::move(values);
    }

    Builder& builder_;
    const ComponentDesc& desc_;
    const std::string& where_;
    Phase phase_;
    // The file's values that a visited field took (fields are few, so a list beats a set).
    std::vector<const Json*>& seen_;
    bool setsReferences_ = false;
};

class Builder {
  public:
    // Objects are made in `target`; absolute paths and template names resolve in `home`. With `strict`, a
    // path that names no object is an error (loading); without, it leaves the reference null (copies made
    // in play, after the file was checked at load).
    Builder(Scene& target, Scene& home, std::string file, bool strict)
        : target_(target), home_(home), file_(std::move(file)), strict_(strict) {}

    const std::string& file() const { return file_; }
    Scene& home() const { return home_; }
    GameObject* root() const { return root_; }

    // Builds a tree; `isTemplate` makes its root the base of "./" paths.
    GameObject& build(const ObjectDesc& d, Transform* parent, const std::string& where, bool isTemplate,
                      const std::optional<std::pair<Vec3, Quat>>& rootPose = std::nullopt) {
        GameObject& g = buildTree(d, parent, where, rootPose);
        root_ = &g;
        if (isTemplate) templateRoot_ = &g;
        return g;
    }

    void resolveReferences() {
        for (const Pending& p : pending_) {
            try {
                LoaderVisitor v(*this, *p.desc, p.where, LoaderVisitor::Phase::Refs, seen_);
                p.component->visitFields(v);
            } catch (const SceneError& e) {
                throw fromPrefab(e, *p.desc);
            }
        }
        pending_.clear();
    }

    // Null when the path names nothing (and the build is lenient); throws for malformed paths.
    GameObject* resolve(const std::string& path, const std::string& where, const std::string& field) const {
        if (path.empty()) fail(file_, where, field, "empty path (use null for no reference)");
        GameObject* found = nullptr;
        bool relative = false;
        if (path == "." || path.rfind("./", 0) == 0) {
            relative = true;
            if (!templateRoot_)
                fail(file_, where, field,
                     "\"" + path + "\": a path starting with \"./\" is only allowed in a template");
            found = path == "." ? templateRoot_ : templateRoot_->findChild(std::string_view(path).substr(2));
        } else {
            const size_t slash = path.find('/');
            const std::string_view first = std::string_view(path).substr(0, slash);
            for (GameObject* r : home_.roots()) {
                if (r->destroyed() || r->name() != first) continue;
                found =
                    slash == std::string::npos ? r : r->findChild(std::string_view(path).substr(slash + 1));
                if (found) break;
            }
        }
        if (!found && (strict_ || relative)) fail(file_, where, field, "no object at path \"" + path + "\"");
        return found;
    }

  private:
    static SceneError fromPrefab(const SceneError& e, const ComponentDesc& c) {
        if (c.prefab.empty()) return e;
        return SceneError(std::string(e.what()) + " (component from prefab " + printable(c.prefab, 200) +
                          ")");
    }

    struct Pending {
        Component* component;
        const ComponentDesc* desc;
        std::string where;
    };

    GameObject& buildTree(const ObjectDesc& d, Transform* parent, const std::string& where,
                          const std::optional<std::pair<Vec3, Quat>>& pose) {
        GameObject& g = target_.createObject(d.name, parent);
        if (!root_) root_ = &g;  // so a failed copy can be removed whole
        g.setTag(d.tag);
        // Before any component exists, so nothing hears an activation change while building.
        if (!d.active) g.setActive(false);
        Transform& t = g.transform();
        if (pose) {
            t.setLocalPosition(pose->first);
            t.setLocalRotation(pose->second);
        } else {
            t.setLocalPosition(d.position);
            t.setLocalEulerAngles(d.rotation);
        }
        t.setLocalScale(d.scale);
        for (const ComponentDesc& c : d.components) {
            std::unique_ptr<Component> made = c.factory();
            bool setsReferences = false;
            try {
                LoaderVisitor v(*this, c, where, LoaderVisitor::Phase::Values, seen_);
                made->visitFields(v);
                v.checkAllUsed();
                setsReferences = v.setsReferences();
            } catch (const SceneError& e) {
                throw fromPrefab(e, c);
            }
            if (!c.enabled) made->setEnabled(false);
            Component& attached = g.attachComponent(std::move(made));
            if (setsReferences) pending_.push_back({&attached, &c, where});
        }
        for (const ObjectDesc& child : d.children)
            buildTree(child, &t, where + "/" + child.name, std::nullopt);
        return g;
    }

    Scene& target_;
    Scene& home_;
    std::string file_;
    bool strict_;
    GameObject* root_ = nullptr;
    GameObject* templateRoot_ = nullptr;
    std::vector<Pending> pending_;
    std::vector<const Json*> seen_;  // lent to one field visitor at a time
};

const std::string& LoaderVisitor::fileName() const {
    return builder_.file();
}

void LoaderVisitor::operator()(const char* name, Template& v) {
    const Json* j = plain(name);
    if (!j) return;
    if (j->is_null()) {
        v = Template();
        return;
    }
    if (!j->is_string()) bad(name, *j, "expected a template name or null");
    Template t = builder_.home().findTemplate(j->get_ref<const std::string&>());
    if (!t) bad(name, *j, "no template of that name");
    v = std::move(t);
}

bool LoaderVisitor::componentRef(const char* name, ObjectRef& o, HasComponent has) {
    const Json* j = reference(name, false);
    if (!j) return false;
    const std::string field = desc_.type + "." + name;
    GameObject* g = j->is_null() ? nullptr : builder_.resolve(j->get<std::string>(), where_, field);
    if (g && has && !has(*g))
        fail(fileName(), where_, field,
             "\"" + j->get<std::string>() + "\" carries no component of the referenced type");
    o = ObjectRef(g);
    return true;
}

bool LoaderVisitor::componentRefList(const char* name, std::vector<ObjectRef>& list, HasComponent has) {
    const Json* j = reference(name, true);
    if (!j) return false;
    const std::string field = desc_.type + "." + name;
    std::vector<ObjectRef> out;
    out.reserve(j->size());
    for (const Json& e : *j) {
        GameObject* g = e.is_null() ? nullptr : builder_.resolve(e.get<std::string>(), where_, field);
        if (g && has && !has(*g))
            fail(fileName(), where_, field,
                 "\"" + e.get<std::string>() + "\" carries no component of the referenced type");
        out.emplace_back(g);
    }
    list = std::move(out);
    return true;
}

// A template whose copies name it in a template field, directly or through other templates, would make
// copies of itself without end once play starts: such a file is refused at load.
void refuseSelfCopyingTemplates(const std::vector<ObjectDesc>& templates, Prefabs& kinds,
                                const std::string& file) {
    struct Edge {
        size_t to;
        std::string where, field;
    };
    std::map<std::string, size_t> index;
    for (size_t i = 0; i < templates.size(); ++i) index.emplace(templates[i].name, i);
    std::vector<std::vector<Edge>> edges(templates.size());
    for (size_t i = 0; i < templates.size(); ++i) {
        std::vector<std::pair<const ObjectDesc*, std::string>> stack{{&templates[i], templates[i].name}};
        while (!stack.empty()) {
            const auto [o, path] = stack.back();
            stack.pop_back();
            for (const ComponentDesc& c : o->components)
                for (const std::string& field : kinds.fieldsOf(c).templates) {
                    const auto value = c.fields.find(field);
                    if (value == c.fields.end() || !value->is_string()) continue;
                    const auto target = index.find(value->get<std::string>());
                    if (target != index.end())
                        edges[i].push_back({target->second, "template " + path, c.type + "." + field});
                }
            for (auto it = o->children.rbegin(); it != o->children.rend(); ++it)
                stack.emplace_back(&*it, path + "/" + it->name);
        }
    }
    // Depth first without recursion: the number of templates is the file's to choose.
    enum class Mark { New, Open, Done };
    std::vector<Mark> mark(templates.size(), Mark::New);
    for (size_t start = 0; start < templates.size(); ++start) {
        if (mark[start] != Mark::New) continue;
        std::vector<std::pair<size_t, size_t>> path{{start, 0}};  // template, next edge
        mark[start] = Mark::Open;
        while (!path.empty()) {
            auto& [at, next] = path.back();
            if (next == edges[at].size()) {
                mark[at] = Mark::Done;
                path.pop_back();
                continue;
            }
            const Edge& e = edges[at][next++];
            if (mark[e.to] == Mark::Open) {
                std::string chain;
                bool inCycle = false;
                for (const auto& step : path) {
                    inCycle = inCycle || step.first == e.to;
                    if (inCycle) chain += templates[step.first].name + " -> ";
                }
                fail(file, e.where, e.field,
                     "template \"" + templates[e.to].name + "\" would copy itself without end (" + chain +
                         templates[e.to].name + ")");
            }
            if (mark[e.to] == Mark::New) {
                mark[e.to] = Mark::Open;
                path.emplace_back(e.to, 0);
            }
        }
    }
}

std::string prefabDir(const EngineConfig& config) {
    if (!config.prefabDir.empty()) return config.prefabDir;
    const std::filesystem::path scenes(config.sceneDir);
    return ((scenes.has_filename() ? scenes.parent_path() : scenes.parent_path().parent_path()) / "prefabs")
        .string();
}

std::unique_ptr<Scene> load(Engine& engine, std::string_view text, const std::string& file,
                            const std::string& name) {
    const Json root = parseJson(text, file);
    Prefabs prefabs;
    prefabs.dir = prefabDir(engine.config());
    SceneDesc desc = Parser(file, "", prefabs, /*isPrefab=*/false).scene(root);
    refuseSelfCopyingTemplates(desc.templates, prefabs, file);

    auto scene = std::make_unique<Scene>(engine, name);
    std::vector<Template> templates;
    for (ObjectDesc& t : desc.templates) {
        std::string templateName = t.name;
        templates.emplace_back(std::move(templateName), std::make_shared<const ObjectDesc>(std::move(t)));
        scene->addTemplate(templates.back());
    }

    Builder builder(*scene, *scene, file, /*strict=*/true);
    for (const ObjectDesc& o : desc.objects) builder.build(o, nullptr, o.name, /*isTemplate=*/false);
    builder.resolveReferences();

    // Each template is built once into a scratch scene, so a bad template fails here and not in play.
    {
        Scene scratch(engine, name);
        for (const Template& t : templates) {
            Builder check(scratch, *scene, file, /*strict=*/true);
            check.build(*t.desc(), nullptr, "template " + t.name(), /*isTemplate=*/true);
            check.resolveReferences();
        }
    }

    // The navigation build refuses what it cannot hold (a surface too far out, an area too large).
    try {
        scene->finishLoading();
    } catch (const std::exception& e) {
        raise(file + ": " + e.what());
    }
    return scene;
}

std::string readFile(const std::string& path, const char* what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) raise(path + ": cannot open the " + what + " file");
    // Read in pieces up to the limit, so an endless stream (/dev/zero) is refused, not read until memory
    // runs out.
    std::string text;
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxFileBytes)
            raise(path + ": larger than " + std::to_string(kMaxFileBytes >> 20) + " MB, the limit for " +
                  what + " files");
    }
    if (in.bad()) raise(path + ": cannot read the " + what + " file");
    return text;
}

// A scene name is a file stem inside the scene folder, never a path.
bool isPlainName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name[0] == '.' || name.find("..") != std::string::npos)
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.' || c == ' ';
        if (!ok) return false;
    }
    return true;
}

GameObject& copyTemplate(Scene& scene, const Template& t, Transform* parent,
                         const std::optional<std::pair<Vec3, Quat>>& pose) {
    if (!t) raise("instantiate: empty template");
    const ObjectDesc& d = *t.desc();
    Builder builder(scene, scene, d.file, /*strict=*/false);
    try {
        GameObject& root = builder.build(d, parent, "template " + t.name(), /*isTemplate=*/true, pose);
        builder.resolveReferences();
        return root;
    } catch (...) {
        if (builder.root()) scene.destroy(*builder.root());
        throw;
    }
}

}  // namespace

std::unique_ptr<Scene> loadSceneFromString(Engine& engine, std::string_view json, const std::string& name) {
    return load(engine, json, name, name);
}

std::unique_ptr<Scene> loadSceneFile(Engine& engine, const std::string& path) {
    return load(engine, readFile(path, "scene"), path, std::filesystem::path(path).stem().string());
}

std::unique_ptr<Scene> loadSceneByName(Engine& engine, const std::string& name) {
    if (!isPlainName(name))
        raise("scene name \"" + name + "\" is not a plain name (letters, digits, ' ', '_', '-', '.')");
    const std::string& dir = engine.config().sceneDir;
    const std::string path = (dir.empty() ? std::string() : dir + "/") + name + ".json";
    return load(engine, readFile(path, "scene"), path, name);
}

GameObject& Scene::instantiate(const Template& t, const Vec3& position, const Quat& rotation) {
    return copyTemplate(*this, t, nullptr, std::make_pair(position, rotation));
}

GameObject& Scene::instantiate(const Template& t, Transform& parent) {
    return copyTemplate(*this, t, &parent, std::nullopt);
}

}  // namespace resort
