// A producer's pile of scene objects, oldest first. Its count is the list's length, so the two can never
// disagree; the count is also the layout slot of the next item.
#pragma once

#include <vector>

#include "platform/object.h"

namespace resort {

class Pile {
  public:
    int count() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    const std::vector<ObjectRef>& items() const { return items_; }
    ObjectRef newest() const { return items_.empty() ? ObjectRef() : items_.back(); }

    void push(GameObject& item) { items_.emplace_back(item); }
    // Removes and returns the newest item; null when the pile is empty or that item has been destroyed
    // (its slot is freed either way).
    ObjectRef takeNewest() {
        if (items_.empty()) return {};
        ObjectRef item = std::move(items_.back());
        items_.pop_back();
        return item;
    }
    // Takes this item out wherever it lies; false when the pile does not hold it.
    bool remove(const GameObject& item) {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->get() == &item) {
                items_.erase(it);
                return true;
            }
        return false;
    }
    bool contains(const GameObject& item) const {
        for (const ObjectRef& r : items_)
            if (r.get() == &item) return true;
        return false;
    }
    void clear() { items_.clear(); }

  private:
    std::vector<ObjectRef> items_;
};

}  // namespace resort
