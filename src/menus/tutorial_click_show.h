// A UI picture that blinks steadily: the lesson's hand pointing at its next button.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class TutorialClickShow : public Behaviour {
  public:
    RESORT_COMPONENT(TutorialClickShow)

    static constexpr float kBlink = 0.25f;

    void start() override;
};

}  // namespace resort
