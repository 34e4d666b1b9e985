// An automatic door that slides its two wings apart while the hero is in its zone; customers and
// assistants walk through without opening it.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class AudioSource;

class Door : public Behaviour {
  public:
    RESORT_COMPONENT(Door)

    static constexpr float kClosedX = 1.51f;
    static constexpr float kOpenX = 3.0f;
    static constexpr float kOpenTime = 0.3f;
    static constexpr float kCloseTime = 0.2f;

    ObjectRef leftWing;
    ObjectRef rightWing;

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void onZoneEnter(Collider& other) override;
    void onZoneExit(Collider& other) override;

  private:
    void Slide(float wingX, float duration);

    Ref<AudioSource> sound_;
};

}  // namespace resort
