// The paged lesson: pages with next and previous buttons, each waiting for the player to do one thing
// (use the water gun, refill it in the pool, cool a burning customer, open a parasol) before the next
// button works and the hand blinks at it. Going on past the last page returns to the resort.
#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace resort {

class GameManager;
class Hero;
class Button;

class Tutorial : public Behaviour {
  public:
    RESORT_COMPONENT(Tutorial)

    static constexpr int kLastPage = 4;
    static constexpr float kTankUsed = 0.8f;
    static constexpr float kTankFull = 0.95f;
    static constexpr float kCooled = 0.6f;
    static constexpr float kCustomerLeaves = 1.0f;

    Ref<GameManager> gameManager;
    Ref<Hero> hero;
    int partNumber = 0;
    std::vector<ObjectRef> partList;
    Ref<Button> nextButton;
    Ref<Button> prevButton;
    Template customerTemplate;
    ObjectRef parasol1;
    ObjectRef handIcon;

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;

    void NextTutorial();
    void PrevTutorial();
    void Part(int n);
    void CreateCustomer();
    void CreateParasol();

    // The lesson's customer while it is there.
    const ObjectRef& customer() const { return customer1; }
    // Whether the page's condition has been met (the next button works).
    bool pageDone() const;

  private:
    void PageDone();
    // The last page the lesson shows: page 4, or the last one there is.
    int LastPage() const;

    ObjectRef customer1;
    bool customerLeaving_ = false;
};

}  // namespace resort
