// What a swimming-pool level buys: the pool takes one more guest per level, who comes to ride the water
// slide once the slide is open (and again after every restart).
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class GameManager;
class Table;

class PoolGuests : public Behaviour {
  public:
    RESORT_COMPONENT(PoolGuests)

    // The water slide's station; its waypoint is where the extra guests go.
    Ref<Table> slide;
    // Seconds between two guests setting off, so they do not arrive as one crowd.
    float spacing = 1.0f;

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;

    // Guests sent so far in this run.
    int sent() const { return sent_; }
    // Levels bought beyond the first, as the store holds them (at most the number of pool offers).
    int wanted() const;

  private:
    Ref<GameManager> gm_;
    int sent_ = 0;
    float wait_ = 0.0f;
};

}  // namespace resort
