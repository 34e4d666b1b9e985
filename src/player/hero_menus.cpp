// The menus the hero opens from its zones (placeholder until the upgrade panel and the bonus wheel exist):
// with no menu to show, the hero gets its movement back at once.
#include "player/hero.h"

namespace resort {

void Hero::OpenUpgradePanel() {
    isMove = true;
}

void Hero::OpenBonusPanel() {
    isMove = true;
}

}  // namespace resort
