// One offer of the power-up shop: what the slot shows and what it costs.
#pragma once

#include <string>
#include <utility>

namespace resort {

class PowerUp {
  public:
    PowerUp() = default;
    PowerUp(std::string title, std::string description, int price, std::string spriteName)
        : title_(std::move(title)),
          description_(std::move(description)),
          price_(price),
          spriteName_(std::move(spriteName)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string v) { title_ = std::move(v); }
    const std::string& description() const { return description_; }
    void setDescription(std::string v) { description_ = std::move(v); }
    int price() const { return price_; }
    void setPrice(int v) { price_ = v; }
    // The picture's name travels with the offer; the slot's own picture list is what is shown.
    const std::string& spriteName() const { return spriteName_; }
    void setSpriteName(std::string v) { spriteName_ = std::move(v); }
    bool isSold() const { return isSold_; }
    void setIsSold(bool v) { isSold_ = v; }

  private:
    std::string title_;
    std::string description_;
    int price_ = 0;
    std::string spriteName_;
    bool isSold_ = false;
};

}  // namespace resort
