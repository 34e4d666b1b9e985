// Told by the game manager when the body money is loaded or spent, so the carried stack can follow it.
// The player's hero implements it; the game manager finds it on its `Hero` object.
#pragma once

namespace resort {

class MoneyWatcher {
  public:
    // At load: the stack starts from this many whole notes.
    virtual void HeroLoad(int moneyAmount) = 0;
    // After a spending: the body money left.
    virtual void MoneyDecrease(float BodyMoney) = 0;

  protected:
    ~MoneyWatcher() = default;
};

}  // namespace resort
