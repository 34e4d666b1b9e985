// The customers' maker: a copy of the game manager's customer template at the spawn spot behind the
// entrance, dressed in a random look and sent to the waypoint of the station that asked for it.
#include <cstddef>

#include "core/customer_maker.h"
#include "core/game_manager.h"
#include "customers/npc.h"
#include "customers/spawn_spot.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace resort {

namespace {

// Clothing colours are drawn from 0..16 and folded onto the first 15, so 0 and 1 come up twice as often.
// The draws' upper ends are included: hair colours are 0..4, five of them.
constexpr int kLastClothingDraw = 16;
constexpr int kClothingColours = 15;
constexpr int kLastHairColour = 4;

void show(const ObjectRef& part, bool visible) {
    if (part) part->setActive(visible);
}

// Colours the part's own material copy; a palette too short for the index leaves the part as it is.
void paint(const ObjectRef& part, const std::vector<Vec4>& palette, int index) {
    if (!part || index < 0 || static_cast<size_t>(index) >= palette.size()) return;
    if (MeshRenderer* r = part->getComponent<MeshRenderer>())
        r->material(0).setColor(Material::kBaseColor, palette[index]);
}

ObjectRef hair(const Npc& npc, int index) {
    return static_cast<size_t>(index) < npc.hairList.size() ? npc.hairList[static_cast<size_t>(index)]
                                                            : ObjectRef();
}

GameObject* makeCustomer(GameManager& gm, GameObject& wayPoint, int n) {
    GameObject& customer = gm.scene().instantiate(gm.customerTemplate, SpawnSpots::at(n),
                                                  eulerDegrees(Vec3(0.0f, SpawnSpots::kYaw, 0.0f)));
    const std::vector<Vec4>& bodyPalet = gm.bodyPalet;
    const std::vector<Vec4>& colorPalet = gm.colorPalet;
    const std::vector<Vec4>& hairPalet = gm.hairPalet;

    Npc* npc = customer.getComponent<Npc>();
    if (!npc) return &customer;
    Random& random = gm.engine().random();
    npc->gender = random.intInclusive(1, 2);
    const int c = random.intInclusive(0, kLastClothingDraw);
    const int d = random.intInclusive(0, kLastHairColour);
    const int e = random.intInclusive(0, static_cast<int>(bodyPalet.size()) - 1);
    paint(npc->body, bodyPalet, e);

    npc->Target(wayPoint);

    const int f = c % kClothingColours;
    if (npc->gender == 1) {
        const int g = random.intInclusive(1, 3);
        const int h = random.intInclusive(0, 3);
        const int l = random.intInclusive(1, 5);
        show(npc->short1, true);
        paint(npc->short1, colorPalet, f);
        show(hair(*npc, h), true);
        paint(hair(*npc, h), hairPalet, d);
        if (l == 3) {
            show(npc->moustache1, true);
            paint(npc->moustache1, hairPalet, d);
        }
        // Men never show the t-shirt; one in three gets its colour all the same.
        if (g == 1) paint(npc->tshirt1, colorPalet, (c + 2) % kClothingColours);
        show(npc->tshirt1, false);
    } else {
        const int g = random.intInclusive(1, 2);
        const int h = random.intInclusive(4, 6);
        show(hair(*npc, h), true);
        paint(hair(*npc, h), hairPalet, d);
        const ObjectRef& swimsuit = g == 1 ? npc->mayo1 : npc->mayo2;
        show(swimsuit, true);
        paint(swimsuit, colorPalet, f);
    }
    return &customer;
}

[[maybe_unused]] const bool kMakerInstalled = installCustomerMaker(&makeCustomer);

}  // namespace

}  // namespace resort
