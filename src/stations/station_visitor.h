// Whoever stands in a station's zone, as the station sees it: a station charges or pays only one that is
// standing still, and a money sink throws its notes from the top of the carried stack. The player's hero
// implements it.
#pragma once

namespace resort {

class GameObject;

class StationVisitor {
  public:
    // The pointer is held: the visitor is being steered, not standing still.
    virtual bool IsPressed() const = 0;
    // The carried money stack's object, or null when there is none.
    virtual const GameObject* CarriedMoneyStack() const = 0;

  protected:
    ~StationVisitor() = default;
};

}  // namespace resort
