// Tunable fields: each component lists its fields once in visitFields(); the scene loader sets them and
// the state dump prints them through the same list.
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/scene.h"

namespace resort {

class FieldVisitor {
  public:
    virtual ~FieldVisitor() = default;

    virtual void operator()(const char* name, bool& v) = 0;
    virtual void operator()(const char* name, int& v) = 0;
    virtual void operator()(const char* name, float& v) = 0;
    virtual void operator()(const char* name, std::string& v) = 0;
    virtual void operator()(const char* name, Vec2& v) = 0;
    virtual void operator()(const char* name, Vec3& v) = 0;
    virtual void operator()(const char* name, Vec4& v) = 0;  // also colours (RGBA)
    virtual void operator()(const char* name, ObjectRef& v) = 0;
    virtual void operator()(const char* name, Template& v) = 0;
    virtual void operator()(const char* name, std::vector<int>& v) = 0;
    virtual void operator()(const char* name, std::vector<float>& v) = 0;
    virtual void operator()(const char* name, std::vector<std::string>& v) = 0;
    virtual void operator()(const char* name, std::vector<Vec3>& v) = 0;
    virtual void operator()(const char* name, std::vector<Vec4>& v) = 0;
    virtual void operator()(const char* name, std::vector<ObjectRef>& v) = 0;

    // A reference to a component names the object that carries it.
    template <class T>
    void operator()(const char* name, Ref<T>& r) {
        ObjectRef o = r.object();
        if (componentRef(name, o, &has<T>)) r = o ? Ref<T>(o->template getComponent<T>()) : Ref<T>();
    }
    template <class T>
    void operator()(const char* name, std::vector<Ref<T>>& list) {
        std::vector<ObjectRef> objects;
        objects.reserve(list.size());
        for (const Ref<T>& r : list) objects.push_back(r.object());
        if (!componentRefList(name, objects, &has<T>)) return;
        list.clear();
        for (const ObjectRef& o : objects)
            list.push_back(o ? Ref<T>(o->template getComponent<T>()) : Ref<T>());
    }

  protected:
    using HasComponent = bool (*)(GameObject&);
    // Return true when the visitor has set `o` (the loader); readers return false.
    virtual bool componentRef(const char* name, ObjectRef& o, HasComponent has) = 0;
    virtual bool componentRefList(const char* name, std::vector<ObjectRef>& list, HasComponent has) = 0;

  private:
    template <class T>
    static bool has(GameObject& g) {
        return g.getComponent<T>() != nullptr;
    }
};

}  // namespace resort
