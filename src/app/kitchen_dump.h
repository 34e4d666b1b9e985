// The kitchen chain's and the assistants' part of the state dump.
#pragma once

namespace resort {

class Scene;
class StateWriter;

// Adds "kitchen" (what was made, what waits where) and "assistants" (one entry per assistant, hired or
// not) to the dump.
void writeKitchenState(StateWriter& w, const Scene& scene);

}  // namespace resort
