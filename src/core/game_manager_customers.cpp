// Customer creation as the game manager sees it: the list is the one record of who was created, and the
// maker the customers folder installs builds each customer.
#include "core/customer_maker.h"
#include "core/game_manager.h"

namespace resort {

namespace {
CustomerMaker installedMaker = nullptr;
}  // namespace

bool installCustomerMaker(CustomerMaker maker) {
    installedMaker = maker;
    return true;
}

CustomerMaker customerMaker() {
    return installedMaker;
}

void GameManager::CreateCustomer(GameObject& wayPoint) {
    // The new customer's index is the list's length, and cNum follows it, so neither can point past the
    // other. Without a template the entry stays empty.
    const int n = static_cast<int>(customerList.size());
    cNum = n + 1;
    GameObject* made = customerTemplate && installedMaker ? installedMaker(*this, wayPoint, n) : nullptr;
    customerList.emplace_back(made);
}

}  // namespace resort
