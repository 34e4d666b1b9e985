// State dumps: a small JSON document built by key, so game and app code never see JSON types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/math.h"

namespace resort {

class Component;
class StateList;

namespace detail {
struct StateDoc;
}

// A handle to one JSON object of a document; handles made by object() and array() share the document.
class StateWriter {
  public:
    StateWriter();  // a new document whose root is an empty object

    void set(std::string_view key, bool v);
    void set(std::string_view key, double v);
    void set(std::string_view key, float v);  // written in the shortest form that reads back the same float
    void set(std::string_view key, std::string_view v);
    void set(std::string_view key, const char* v) { set(key, std::string_view(v)); }
    void set(std::string_view key, const std::string& v) { set(key, std::string_view(v)); }
    void set(std::string_view key, const Vec2& v);
    void set(std::string_view key, const Vec3& v);
    void set(std::string_view key, const Vec4& v);
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    void set(std::string_view key, T v) {
        if constexpr (std::is_signed_v<T>) {
            setInt(key, static_cast<int64_t>(v));
        } else {
            setUnsigned(key, static_cast<uint64_t>(v));
        }
    }
    void setNull(std::string_view key);

    // The nested object or array under key, made (replacing any other value) when it is not one already.
    StateWriter object(std::string_view key);
    StateList array(std::string_view key);

    // The component's visited fields: references as object paths ("Hero/StackParent"), templates by name.
    void fields(Component& component);

    // This object as JSON text (indent < 0: one line).
    std::string str(int indent = 2) const;
    // Writes str() to path atomically (a new temporary file renamed over it), only ever to a regular file
    // or a new path (see writeOutputFile); throws std::runtime_error.
    void writeFile(const std::string& path) const;

  private:
    friend class StateList;
    StateWriter(std::shared_ptr<detail::StateDoc> doc, std::string pointer);
    void setInt(std::string_view key, int64_t v);
    void setUnsigned(std::string_view key, uint64_t v);

    std::shared_ptr<detail::StateDoc> doc_;
    std::string pointer_;  // JSON pointer to this object inside the document
};

// A handle to one JSON array of a document.
class StateList {
  public:
    void add(bool v);
    void add(double v);
    void add(float v);
    void add(std::string_view v);
    void add(const char* v) { add(std::string_view(v)); }
    void add(const std::string& v) { add(std::string_view(v)); }
    void add(const Vec3& v);
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    void add(T v) {
        if constexpr (std::is_signed_v<T>) {
            addInt(static_cast<int64_t>(v));
        } else {
            addUnsigned(static_cast<uint64_t>(v));
        }
    }
    StateWriter addObject();
    StateList addArray();
    size_t size() const;

  private:
    friend class StateWriter;
    StateList(std::shared_ptr<detail::StateDoc> doc, std::string pointer);
    void addInt(int64_t v);
    void addUnsigned(uint64_t v);

    std::shared_ptr<detail::StateDoc> doc_;
    std::string pointer_;
};

}  // namespace resort
