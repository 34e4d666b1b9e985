// The figure of a water attraction: starts walking, and slides 0.3 s later.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Animator;

class WaterSport : public Behaviour {
  public:
    RESORT_COMPONENT(WaterSport)

    static constexpr float kSlideDelay = 0.3f;

    void start() override;

  private:
    Ref<Animator> animator_;
};

}  // namespace resort
