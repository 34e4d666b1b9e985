// The station that called a customer, as the customer sees it: found on the parent of the waypoint the
// customer walks to. Stations implement it.
#pragma once

namespace resort {

class GameObject;

class CustomerStation {
  public:
    // The customer has set off towards this station's waypoint.
    virtual void CustomerComing(GameObject& customer) = 0;
    // The customer has sat down and can be served.
    virtual void CustomerStart() = 0;

  protected:
    ~CustomerStation() = default;
};

}  // namespace resort
