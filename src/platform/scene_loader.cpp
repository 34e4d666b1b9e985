#include "platform/scene_loader.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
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

std::string shortDump(const Json& v) {
    std::string s = v.dump();
    return s.size() > 48 ? s.substr(0, 45) + "..." : s;
}

bool isNumber(const Json& v) {
    return v.is_number();
}

// Every message reads "<file>: <object path>: <field>: <problem>".
[[noreturn]] void fail(const std::string& file, const std::string& where, const std::string& field,
                       const std::string& what) {
    std::string msg = file + ": " + where;
    if (!field.empty()) msg += ": " + field;
    throw SceneError(msg + ": " + what);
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

class Parser {
  public:
    explicit Parser(std::string file) : file_(std::move(file)) {}

    SceneDesc scene(const Json& root) {
        if (!root.is_object())
            fail(file_, "top level", "", "expected an object with \"objects\" and \"templates\"");
        SceneDesc out;
        for (const auto& [key, value] : root.items()) {
            if (key != "objects" && key != "templates")
                fail(file_, "top level", key, "unknown key (expected \"objects\" or \"templates\")");
            if (!value.is_array()) fail(file_, "top level", key, "expected an array of objects");
        }
        if (const auto it = root.find("objects"); it != root.end())
            for (size_t i = 0; i < it->size(); ++i) out.objects.push_back(object((*it)[i], "", "", i));
        if (const auto it = root.find("templates"); it != root.end())
            for (size_t i = 0; i < it->size(); ++i) {
                ObjectDesc t = object((*it)[i], "", "template ", i);
                for (const ObjectDesc& other : out.templates)
                    if (other.name == t.name)
                        fail(file_, "template " + t.name, "name", "a second template of this name");
                t.file = file_;
                out.templates.push_back(std::move(t));
            }
        return out;
    }

  private:
    // `path` is the parent's path ("" at the top), `prefix` marks templates in messages.
    ObjectDesc object(const Json& j, const std::string& parentPath, const std::string& prefix, size_t index) {
        const std::string unnamed =
            prefix + (parentPath.empty() ? "" : parentPath + "/") + "(item " + std::to_string(index) + ")";
        if (!j.is_object()) fail(file_, unnamed, "", "expected an object, got " + shortDump(j));
        const auto nameIt = j.find("name");
        if (nameIt == j.end()) fail(file_, unnamed, "name", "missing (every object needs a name)");
        if (!nameIt->is_string() || nameIt->get_ref<const std::string&>().empty())
            fail(file_, unnamed, "name", "expected a non-empty string, got " + shortDump(*nameIt));
        ObjectDesc d;
        d.name = nameIt->get<std::string>();
        const std::string path = parentPath.empty() ? d.name : parentPath + "/" + d.name;
        const std::string where = prefix + path;
        if (d.name.find('/') != std::string::npos || d.name == "." || d.name == "..")
            fail(file_, where, "name",
                 "a name may not contain '/' or be \".\" or \"..\" (paths would be ambiguous)");

        for (const auto& [key, v] : j.items()) {
            if (key == "name") continue;
            if (key == "tag") {
                if (!v.is_string()) fail(file_, where, key, "expected a string, got " + shortDump(v));
                d.tag = v.get<std::string>();
            } else if (key == "active") {
                if (!v.is_boolean()) fail(file_, where, key, "expected true or false, got " + shortDump(v));
                d.active = v.get<bool>();
            } else if (key == "position" || key == "rotation") {
                Vec3& out = key == "position" ? d.position : d.rotation;
                if (!toFloats(v, 3, &out.x))
                    fail(file_, where, key, "expected [x, y, z], got " + shortDump(v));
            } else if (key == "scale") {
                if (const std::optional<float> s = toFloat(v)) {
                    d.scale = Vec3(*s);
                } else if (!toFloats(v, 3, &d.scale.x)) {
                    fail(file_, where, key, "expected [x, y, z] or one number, got " + shortDump(v));
                }
            } else if (key == "components") {
                if (!v.is_array()) fail(file_, where, key, "expected an array of components");
                for (const Json& c : v) d.components.push_back(component(c, where));
            } else if (key == "children") {
                if (!v.is_array()) fail(file_, where, key, "expected an array of objects");
                for (size_t i = 0; i < v.size(); ++i) d.children.push_back(object(v[i], path, prefix, i));
            } else {
                fail(file_, where, key,
                     "unknown key (expected name, tag, active, position, rotation, scale, components, "
                     "children)");
            }
        }
        return d;
    }

    ComponentDesc component(const Json& c, const std::string& where) {
        if (!c.is_object()) fail(file_, where, "components", "expected an object, got " + shortDump(c));
        const auto typeIt = c.find("type");
        if (typeIt == c.end() || !typeIt->is_string())
            fail(file_, where, "components", "a component needs \"type\": \"TypeName\", got " + shortDump(c));
        ComponentDesc d;
        d.type = typeIt->get<std::string>();
        d.factory = findComponentType(d.type);
        if (!d.factory) fail(file_, where, "component " + d.type, "unknown component type");
        for (const auto& [key, v] : c.items()) {
            if (key == "type") continue;
            if (key == "enabled") {
                if (!v.is_boolean())
                    fail(file_, where, d.type + ".enabled", "expected true or false, got " + shortDump(v));
                d.enabled = v.get<bool>();
                continue;
            }
            d.fields[key] = v;
        }
        return d;
    }

    std::string file_;
};

Json parseJson(std::string_view text, const std::string& file) {
    try {
        return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true,
                           /*ignore_comments=*/true);
    } catch (const Json::parse_error& e) {
        // e.byte counts the characters read, the offending one included.
        const size_t end = std::min(e.byte > 0 ? e.byte - 1 : 0, text.size());
        size_t line = 1, column = 1;
        for (size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string what = e.what();
        const size_t at = what.find("column ");
        const size_t colon = at == std::string::npos ? std::string::npos : what.find(": ", at);
        if (colon != std::string::npos) {
            what = what.substr(colon + 2);
        } else if (const size_t bracket = what.find("] "); bracket != std::string::npos) {
            what = what.substr(bracket + 2);
        }
        throw SceneError(file + ":" + std::to_string(line) + ":" + std::to_string(column) +
                         ": malformed JSON: " + what);
    }
}

// ---- building: descriptions into scene objects ----

class Builder;

class LoaderVisitor final : public FieldVisitor {
  public:
    // Plain values are set while the object is built; references once every object exists.
    enum class Phase { Values, Refs };

    LoaderVisitor(Builder& builder, const ComponentDesc& desc, const std::string& where, Phase phase)
        : builder_(builder), desc_(desc), where_(where), phase_(phase) {}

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
            for (const std::string& s : seen_) used = used || s == key;
            if (!used) fail(fileName(), where_, desc_.type + "." + key, "unknown field of " + desc_.type);
        }
    }

  protected:
    bool componentRef(const char* name, ObjectRef& o, HasComponent has) override;
    bool componentRefList(const char* name, std::vector<ObjectRef>& list, HasComponent has) override;

  private:
    const Json* find(const char* name) {
        seen_.emplace_back(name);
        const auto it = desc_.fields.find(name);
        return it == desc_.fields.end() ? nullptr : &*it;
    }
    const Json* plain(const char* name) {
        const Json* j = find(name);
        return phase_ == Phase::Values ? j : nullptr;
    }
    // Reference syntax is checked with the values, so a bad value fails before any reference is looked up.
    const Json* reference(const char* name, bool isList) {
        const Json* j = find(name);
        if (!j) return nullptr;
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
    std::vector<std::string> seen_;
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
            LoaderVisitor v(*this, *p.desc, p.where, LoaderVisitor::Phase::Refs);
            p.component->visitFields(v);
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
            LoaderVisitor v(*this, c, where, LoaderVisitor::Phase::Values);
            made->visitFields(v);
            v.checkAllUsed();
            if (!c.enabled) made->setEnabled(false);
            Component& attached = g.attachComponent(std::move(made));
            pending_.push_back({&attached, &c, where});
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

std::unique_ptr<Scene> load(Engine& engine, std::string_view text, const std::string& file,
                            const std::string& name) {
    const Json root = parseJson(text, file);
    SceneDesc desc = Parser(file).scene(root);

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

    scene->finishLoading();
    return scene;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SceneError(path + ": cannot open the scene file");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw SceneError(path + ": cannot read the scene file");
    return text.str();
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
    if (!t) throw SceneError("instantiate: empty template");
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
    return load(engine, readFile(path), path, std::filesystem::path(path).stem().string());
}

std::unique_ptr<Scene> loadSceneByName(Engine& engine, const std::string& name) {
    if (!isPlainName(name))
        throw SceneError("scene name \"" + name +
                         "\" is not a plain name (letters, digits, ' ', '_', '-', '.')");
    const std::string& dir = engine.config().sceneDir;
    const std::string path = (dir.empty() ? std::string() : dir + "/") + name + ".json";
    return load(engine, readFile(path), path, name);
}

GameObject& Scene::instantiate(const Template& t, const Vec3& position, const Quat& rotation) {
    return copyTemplate(*this, t, nullptr, std::make_pair(position, rotation));
}

GameObject& Scene::instantiate(const Template& t, Transform& parent) {
    return copyTemplate(*this, t, &parent, std::nullopt);
}

}  // namespace resort
