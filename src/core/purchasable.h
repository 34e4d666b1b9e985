// Something bought with money whose purchase is stored under its scene object's name; at load the game
// manager buys again each one of its terminalList whose flag says bought. Stations implement it.
#pragma once

namespace resort {

class Purchasable {
  public:
    virtual void Buy() = 0;

  protected:
    ~Purchasable() = default;
};

}  // namespace resort
