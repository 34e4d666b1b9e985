/*
 * Writes a scene as text by walking each root depth first, then instantiating every template and
 * walking the copy the same way. Siblings of equal name get equal paths, so only their order tells
 * them apart.
 */
#include "platform/scene_dump.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/scene.h"
#include "platform/state_writer.h"

namespace resort {

namespace {

// Nine significant digits read back as the same float, so equal dumps mean equal values.
std::string number(float v) {
    char buf[32];
    // Negative zero is written as plain 0, so two equal values never differ in the text. As an
    // example of the digits, 0.1f gives 0.100000001.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v) == 0.0 ? 0.0 : static_cast<double>(v));
    return buf;
}

std::string numbers(const float* v, int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + number(v[i]);
    return s + "]";
}

// Walks with an explicit stack: the tree's depth is the file's to choose.
void dumpTree(GameObject& root, const std::string& rootPath, std::string& out) {
    struct Item {
        GameObject* object;
        std::string path;
    };
    std::vector<Item> stack{{&root, rootPath}};
    while (!stack.empty()) {
        Item item = std::move(stack.back());
        stack.pop_back();
        GameObject& g = *item.object;
        const Transform& t = g.transform();
        const Quat& q = t.localRotation();
        // Copied out by name, so the text order is x, y, z, w however Quat stores them.
        const float rotation[4] = {q.x, q.y, q.z, q.w};
        out += "object " + item.path + " tag=" + g.tag() + " active=" + (g.activeSelf() ? "true" : "false") +
               " position=" + numbers(&t.localPosition().x, 3) + " rotation=" + numbers(rotation, 4) +
               " scale=" + numbers(&t.localScale().x, 3) + "\n";
        for (const auto& c : g.components()) {
            StateWriter fields;
            fields.fields(*c);
            out += "  " + std::string(c->typeName()) + (c->enabled() ? "" : " disabled") + " " +
                   fields.str(-1) + "\n";
        }
        const std::vector<Transform*>& children = t.children();
        // Pushed last to first, because the stack pops the newest: with children A and B, A and
        // its whole subtree are written before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            GameObject& child = (*it)->gameObject();
            if (!child.destroyed()) stack.push_back({&child, item.path + "/" + child.name()});
        }
    }
}

}  // namespace

std::string dumpSceneStructure(Scene& scene) {
    std::string out;
    const std::vector<GameObject*> roots = scene.roots();
    for (GameObject* r : roots)
        if (!r->destroyed()) dumpTree(*r, r->name(), out);
    GameObject& holder = scene.createObject("(template copies)");
    // The copies become inactive in the hierarchy, yet their lines are unaffected, since dumpTree
    // writes activeSelf().
    holder.setActive(false);
    for (const Template& t : scene.templates()) {
        // This overload passes no pose, so the copy's root keeps the template's own position and
        // rotation.
        GameObject& copy = scene.instantiate(t, holder.transform());
        dumpTree(copy, "template " + t.name(), out);
    }
    return out;
}

}  // namespace resort
