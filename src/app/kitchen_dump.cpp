/*
 * Collects the scene's kitchen and assistant components by type, adds the kitchen counters up into
 * totals for the whole scene, and writes them as one object followed by a list of assistants. The
 * scene is only read.
 */
#include "app/kitchen_dump.h"

#include <string>
#include <vector>

#include "assistants/assistant.h"
#include "platform/scene.h"
#include "platform/state_writer.h"
#include "stations/drink_place.h"
#include "stations/kitchen/fish_spawn.h"
#include "stations/kitchen/kitchen_area.h"
#include "stations/kitchen/sushi_spawn.h"

namespace resort {

void writeKitchenState(StateWriter& w, const Scene& scene) {
    std::vector<SushiSpawn*> makers;
    std::vector<FishSpawn*> producers;
    std::vector<KitchenArea*> kitchens;
    std::vector<DrinkPlace*> zones;
    std::vector<Assistant*> assistants;
    // The true argument takes in inactive objects, so unhired assistants get an entry too, told
    // apart by its "active" value.
    scene.findObjectsOfType(makers, true);
    scene.findObjectsOfType(producers, true);
    scene.findObjectsOfType(kitchens, true);
    scene.findObjectsOfType(zones, true);
    scene.findObjectsOfType(assistants, true);

    int made = 0, ready = 0, onConveyor = 0, caught = 0, ingredientsMade = 0, ingredientsReady = 0;
    for (const SushiSpawn* m : makers) {
        // Makers of both kinds count towards made, but what they hold goes to one total or the
        // other: a plain maker holding 3 and a turntable holding 2 give ready 3 and onConveyor 2.
        made += m->made();
        (m->isTurnTable ? onConveyor : ready) += m->fishNum();
    }
    for (const DrinkPlace* z : zones) caught += z->caught();
    for (const FishSpawn* p : producers) {
        ingredientsMade += p->made();
        ingredientsReady += p->fishNum();
    }
    // Summed slot by slot across kitchens: (1, 2, 3) and (4, 0, 1) give 5, 2, 4. With no kitchen
    // the three zeros are still written.
    int stacks[3] = {0, 0, 0};
    for (const KitchenArea* k : kitchens) {
        stacks[0] += k->kStack1Number();
        stacks[1] += k->kStack2Number();
        stacks[2] += k->kStack3Number();
    }
    StateWriter kitchen = w.object("kitchen");
    kitchen.set("sushiMade", made);
    kitchen.set("sushiReady", ready);
    kitchen.set("sushiOnConveyor", onConveyor);
    kitchen.set("sushiCaught", caught);
    kitchen.set("ingredientsMade", ingredientsMade);
    kitchen.set("ingredientsReady", ingredientsReady);
    StateList stackList = kitchen.array("stacks");
    // Position alone identifies a stack here, so the order must stay as summed above.
    for (int s : stacks) stackList.add(s);

    StateList list = w.array("assistants");
    for (const Assistant* a : assistants) {
        StateWriter entry = list.addObject();
        entry.set("name", a->gameObject().name());
        entry.set("active", a->gameObject().activeInHierarchy());
        entry.set("served", a->served());
        entry.set("carrying", static_cast<int>(a->drinkList.size()));
        entry.set("capacity", a->maxDrinkStackNumber);
        entry.set("speed", a->speed);
        // An assistant without a target gets an empty string, which keeps the key in every entry.
        entry.set("target", a->targetPoint ? a->targetPoint->name() : std::string());
        entry.set("waitingForTable", a->waitingForTable());
        entry.set("position", a->gameObject().transform().position());
    }
}

}  // namespace resort
