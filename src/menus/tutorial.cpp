/*
 * Runs the lesson as a small state machine on partNumber. Part() sets a page up: it shows one
 * entry of partList, locks the next button and starts whatever that page needs. After that
 * update() polls the current page's condition on every call and unlocks the button through
 * PageDone(). The button's interactable flag is itself the record that a page is done, so
 * pageDone() reads it back and no second flag has to be kept in step.
 */
#include "menus/tutorial.h"

#include <algorithm>
#include <string>

#include "attractions/parasol.h"
#include "core/game_manager.h"
#include "customers/npc.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "player/hero.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Tutorial);
RESORT_BUTTON_ACTION(Tutorial, NextTutorial);
RESORT_BUTTON_ACTION(Tutorial, PrevTutorial);

namespace {

const Vec3 kCustomerAt{3.0f, 0.0f, 8.0f};
const Vec3 kCustomerFacing{0.0f, 180.0f, 0.0f};
// Must stay at or above kCooled (0.6), or the customer's page would count as done as soon as it
// opens.
constexpr float kLessonBurn = 0.9f;

void paint(const ObjectRef& part, const std::vector<Vec4>& palette, size_t index) {
    if (!part || index >= palette.size()) return;
    if (MeshRenderer* r = part->getComponent<MeshRenderer>())
        r->material(0).setColor(Material::kBaseColor, palette[index]);
}

}  // namespace

void Tutorial::visitFields(FieldVisitor& v) {
    v("gameManager", gameManager);
    v("hero", hero);
    v("partNumber", partNumber);
    v("partList", partList);
    v("nextButton", nextButton);
    v("prevButton", prevButton);
    v("customerTemplate", customerTemplate);
    v("parasol1", parasol1);
    v("handIcon", handIcon);
}

void Tutorial::start() {
    partNumber = 0;
    Part(0);
}

// With five or more pages this is 4; with three it is min(4, 2) = 2; an empty list gives 0.
int Tutorial::LastPage() const {
    const int pages = static_cast<int>(partList.size());
    return pages > 0 ? std::min(kLastPage, pages - 1) : 0;
}

void Tutorial::Part(int n) {
    for (const ObjectRef& page : partList)
        if (page) page->setActive(false);
    log::debug(std::to_string(n));
    if (n >= 0 && static_cast<size_t>(n) < partList.size() && partList[static_cast<size_t>(n)])
        partList[static_cast<size_t>(n)]->setActive(true);
    if (handIcon) handIcon->setActive(false);
    // Locked before the switch and the last-page test, because PageDone() at the end must be able
    // to unlock it again.
    if (nextButton) nextButton->interactable = false;

    switch (n) {
        case 0:
            if (prevButton) prevButton->gameObject().setActive(false);
            break;
        case 1:
            if (prevButton) prevButton->gameObject().setActive(true);
            break;
        case 2:
            CreateCustomer();
            break;
        case 3:
            CreateParasol();
            break;
        default:
            break;
    }
    // The last page asks for nothing: the player may leave at once.
    if (n >= LastPage()) PageDone();
}

void Tutorial::PageDone() {
    if (nextButton) nextButton->interactable = true;
    if (handIcon) handIcon->setActive(true);
}

bool Tutorial::pageDone() const {
    return nextButton && nextButton->interactable;
}

// The clamp's upper bound is the page count, one past the last index, so the step off the end can
// be seen: with five pages, 4 + 1 stays 5, which is above LastPage() and restarts the level.
void Tutorial::NextTutorial() {
    partNumber = std::clamp(partNumber + 1, 0, static_cast<int>(partList.size()));
    if (partNumber > LastPage()) {
        if (gameManager) gameManager->RestartLevel();
        return;
    }
    Part(partNumber);
}

// Stepping back runs Part() again, so the earlier page is locked anew and its setup repeats.
void Tutorial::PrevTutorial() {
    partNumber = std::clamp(partNumber - 1, 0, static_cast<int>(partList.size()));
    Part(partNumber);
}

void Tutorial::update() {
    const float water = hero ? hero->waterAmount : 0.0f;
    // The hero test is needed here: without a hero, water reads 0, which would pass as a used
    // tank.
    if (partNumber == 0 && hero && water < kTankUsed) PageDone();
    if (partNumber == 1 && hero && water > kTankFull) PageDone();
    if (partNumber == 2 && customer1) {
        const Npc* npc = customer1->getComponent<Npc>();
        if (npc && npc->burnRatio < kCooled) {
            PageDone();
            // The condition holds on many updates in a row; the flag lets the delayed destroy be
            // requested once per customer.
            if (!customerLeaving_) {
                customerLeaving_ = true;
                scene().destroy(customer1, kCustomerLeaves);
            }
        }
    }
    if (partNumber == 3 && parasol1) {
        const Parasol* parasol = parasol1->getComponent<Parasol>();
        if (parasol && parasol->isOpen) PageDone();
    }
}

void Tutorial::CreateCustomer() {
    if (!customerTemplate) return;
    // Coming back to the page brings a new customer, never a second one beside the first.
    if (customer1) scene().destroy(customer1);
    // Cleared for the new customer, or update() would never send this one away.
    customerLeaving_ = false;
    GameObject& c = scene().instantiate(customerTemplate, kCustomerAt, eulerDegrees(kCustomerFacing));
    customer1 = c;
    Npc* npc = c.getComponent<Npc>();
    if (!npc) return;
    npc->gender = 2;
    if (gameManager) {
        paint(npc->body, gameManager->bodyPalet, 0);
        // Entry 4 is used, so the list needs at least five entries; a shorter one leaves the hair
        // as the template has it.
        if (npc->hairList.size() > 4 && npc->hairList[4]) {
            npc->hairList[4]->setActive(true);
            paint(npc->hairList[4], gameManager->hairPalet, 0);
        }
        if (npc->mayo1) {
            npc->mayo1->setActive(true);
            paint(npc->mayo1, gameManager->colorPalet, 1);
        }
    }
    npc->isTutorial = true;
    npc->burnRatio = kLessonBurn;
}

// Creates nothing: it calls openClose() on the object already held in parasol1, and update() then
// waits for isOpen.
void Tutorial::CreateParasol() {
    if (!parasol1) return;
    if (Parasol* parasol = parasol1->getComponent<Parasol>()) parasol->openClose();
}

}  // namespace resort
