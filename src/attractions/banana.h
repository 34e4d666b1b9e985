// A banana boat that runs a closed circuit of markers on the water: it leaves the dock (marker 0) 2 s
// after start, visits the markers in order, comes back to the dock, waits `waitTime` seconds and starts
// the next lap. It turns towards each leg's end rotation over the first 1/1.2 of the leg.
#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/registry.h"
#include "platform/routine.h"

namespace resort {

class Banana : public Behaviour {
  public:
    RESORT_COMPONENT(Banana)

    static constexpr float kStartDelay = 2.0f;
    static constexpr float kArriveDistance = 0.1f;
    static constexpr float kTurnShare = 1.2f;

    ObjectRef startMarker;
    ObjectRef endMarker;
    float speed = 1.0f;
    float waitTime = 5.0f;
    std::vector<ObjectRef> markerList;
    int sira = 1;
    bool isWork = false;

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;
    // A boat switched off during its wait at the dock waits its full time again once switched on.
    void onActiveChanged(bool activeAndEnabled) override;

  private:
    void StartCircuit();
    void BeginLeg(int from, int to);
    Routine Wait();
    // A circuit needs two living markers; anything less leaves the boat where it is (logged once).
    bool CircuitReady();

    double startTime_ = 0.0;  // double: a float clock loses whole frames after a few hours
    float journeyLength_ = 0.0f;
    bool warned_ = false;
    bool waiting_ = false;
};

}  // namespace resort
