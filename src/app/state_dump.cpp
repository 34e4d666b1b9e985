/*
 * Reads the running game and reports it in two forms, a line of text and a JSON file, without
 * changing the game. Both start from the engine and look up the scene, its GameManager and its
 * stations afresh on each call, so nothing is kept between calls. The scene and the manager may
 * both be absent, and each part that depends on them is then left out or replaced by a fallback.
 */
#include "app/state_dump.h"

#include <cstdio>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/kitchen_dump.h"
#include "core/game_manager.h"
#include "core/menu_panel.h"
#include "platform/engine.h"
#include "platform/numtext.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/state_writer.h"
#include "platform/ui.h"
#include "player/hero.h"
#include "stations/table.h"

namespace resort {

namespace {

// Every station the scene holds, in scene order.
std::vector<Table*> stations(const Scene& scene) {
    std::vector<Table*> tables;
    scene.findObjectsOfType(tables, true);
    return tables;
}

// Counts only the references that still test true, so the result can be lower than the length of
// customerList.
int aliveCustomers(const GameManager& gm) {
    int alive = 0;
    for (const ObjectRef& c : gm.customerList)
        if (c) ++alive;
    return alive;
}

}  // namespace

// Walks the stations once, gathering the count and the joined names together, and formats numbers
// with the fixed separators.
std::string summaryLine(const Engine& engine, double framesPerSecond) {
    // Scripts read this line: one form in every locale.
    const numtext::Separators c = numtext::cForm();
    std::string bought;
    int boughtCount = 0;
    // This text stays in the line when there is no scene or the scene has no GameManager.
    std::string balance = "no game manager";
    if (const Scene* scene = engine.scene()) {
        for (const Table* t : stations(*scene)) {
            if (!t->isBuy) continue;
            ++boughtCount;
            if (!bought.empty()) bought += ", ";
            bought += t->gameObject().name();
        }
        if (const GameManager* gm = scene->findObjectOfType<GameManager>(true))
            balance = GameManager::ExchangeMoney(gm->MoneyAmount(), c) + " (" +
                      numtext::general(gm->MoneyAmount(), c) + ")";
    }
    // Two bought stations named A and B end the line with "2 stations bought (A, B)"; with none it
    // ends at "0 stations bought", without parentheses.
    return "resort: " + numtext::grouped(engine.time().time, 2, c) + " s of game time, " +
           std::to_string(engine.time().frameCount) + " frames, " + numtext::grouped(framesPerSecond, 0, c) +
           " frames per wall-clock second; balance " + balance + "; " + std::to_string(boughtCount) +
           " stations bought" + (bought.empty() ? std::string() : " (" + bought + ")");
}

// Without a scene, the time, the frame count, an empty scene name and the prefs are still written;
// without a GameManager, the money, customer and tutorial entries are missing.
void writeStateDump(const Engine& engine, const std::string& path) {
    StateWriter w;
    w.set("time", engine.time().time);
    w.set("frames", static_cast<int64_t>(engine.time().frameCount));
    const Scene* scene = engine.scene();
    w.set("scene", scene ? scene->name() : std::string());
    const GameManager* gm = scene ? scene->findObjectOfType<GameManager>(true) : nullptr;
    if (gm) {
        StateWriter money = w.object("money");
        money.set("amount", gm->MoneyAmount());
        money.set("body", gm->BodyMoney());
        money.set("safe", gm->SafeMoney());
        // The label's text is written beside the amount, so a display that lags behind the balance
        // shows up in the dump. The label may be null, which gives an empty string.
        money.set("label", gm->moneyText ? gm->moneyText->text : std::string());
        StateWriter customers = w.object("customers");
        customers.set("alive", aliveCustomers(*gm));
        customers.set("created", gm->cNum);
        w.set("tutorialLevel", gm->tutorialLevel);
        w.set("isTutorial", gm->isTutorial);
    }
    if (scene) writeKitchenState(w, *scene);
    if (scene) {
        StateWriter list = w.object("stations");
        for (const Table* t : stations(*scene)) {
            // Entries are keyed by object name, so stations can be told apart here only while
            // their names differ.
            StateWriter s = list.object(t->gameObject().name());
            s.set("bought", t->isBuy);
            s.set("isCustomer", t->isCustomer);
            s.set("amount", t->amount);
            s.set("tip", t->tip);
        }
        // Every menu panel by its object's name, and whether it is up.
        std::vector<MenuPanel*> panels;
        scene->findObjectsOfType(panels, true);
        // The object's name is reached through Component, so each panel is cast to it, and one
        // that is not a Component is skipped.
        StateWriter menus = w.object("menus");
        for (const MenuPanel* m : panels)
            if (const auto* c = dynamic_cast<const Component*>(m))
                menus.set(c->gameObject().name(), m->IsOpen());
        // The hero entry needs both an object named "Hero" and a Hero component on it.
        if (const GameObject* heroObject = scene->find("Hero")) {
            if (const Hero* hero = heroObject->getComponent<Hero>()) {
                StateWriter h = w.object("hero");
                h.set("position", heroObject->transform().position());
                h.set("stackNumber", hero->stackNumber);
                h.set("goods", static_cast<int>(hero->drinkList.size()));
                h.set("inPool", hero->isInPool);
                h.set("pressed", hero->pressed);
                h.set("isMove", hero->isMove);
            }
        }
    }
    StateWriter prefs = w.object("prefs");
    // The visitor receives each value in the type it is stored with, so numbers are not turned
    // into text on the way to the writer.
    for (const PrefEntry& e : engine.prefs().allEntries())
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>)
                    prefs.set(e.key, v);
                else
                    prefs.set(e.key, v);
            },
            e.value);
    // The path is first used here, so an exception thrown while the state is gathered leaves an
    // existing file as it was.
    w.writeFile(path);
}

}  // namespace resort
