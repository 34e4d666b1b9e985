// The menus the hero opens from its zones. A zone whose panel is missing (a scene without menus) gives the
// hero its movement back at once rather than leaving it frozen.
#include "core/menu_panel.h"
#include "player/hero.h"

namespace resort {

namespace {

bool openPanel(const ObjectRef& panel) {
    MenuPanel* menu = panel ? panel->getComponent<MenuPanel>() : nullptr;
    if (!menu) return false;
    menu->OpenButton();
    return true;
}

}  // namespace

void Hero::OpenUpgradePanel() {
    if (!openPanel(upgradePanel)) isMove = true;
}

void Hero::OpenBonusPanel() {
    if (!openPanel(bonusPanel)) isMove = true;
}

}  // namespace resort
