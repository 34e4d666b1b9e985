// Start-up check of the stored progress: numbers no play can produce (a negative count or price, more
// assistants than can be hired, a balance beyond what the power-up shop can count) are dropped, so a
// damaged value never sticks to the game.
#pragma once

namespace resort {

class PrefStore;

// Forgets every such value (the file keeps it until the game writes the key again) and logs one warning
// naming them. Returns how many were dropped.
int dropImpossibleValues(PrefStore& prefs);

}  // namespace resort
