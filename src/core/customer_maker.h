// The game manager decides when a customer is made and keeps the list of them; what a customer is belongs
// to the customers folder, which installs its maker here when the program starts.
#pragma once

namespace resort {

class GameManager;
class GameObject;

// Makes customer number `index` of the run from the manager's template and palettes and sends it to
// `wayPoint`; returns the new object, or null when none could be made.
using CustomerMaker = GameObject* (*)(GameManager& gm, GameObject& wayPoint, int index);

// Returns true so it can initialise a static flag.
bool installCustomerMaker(CustomerMaker maker);
CustomerMaker customerMaker();

}  // namespace resort
