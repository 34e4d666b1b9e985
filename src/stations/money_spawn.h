// A pile that fills itself: one item every `speed` seconds, laid out in columns, up to `maxLimit`. With a
// money note as its template it is a money pile; with a drink, a drink counter.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"
#include "platform/scene.h"
#include "stations/pile.h"

namespace resort {

class MoneySpawn : public Behaviour {
  public:
    RESORT_COMPONENT(MoneySpawn)

    Template moneyTemplate;
    // The items on the pile; consumers take the newest.
    Pile moneyList;
    // 1: two columns; 2: four columns.
    int tip = 1;
    float speed = 4.0f;
    int maxLimit = 12;
    bool isWork = false;

    int moneyNum() const { return moneyList.count(); }

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;

    // Local position of slot n in a pile of this layout; false for a layout that places nothing.
    static bool SlotPosition(int tip, int n, Vec3& out);
    // The local rotation every laid-out item gets.
    static Vec3 SlotEuler() { return Vec3(-90.0f, 0.0f, 0.0f); }

  private:
    void Produce();
};

}  // namespace resort
