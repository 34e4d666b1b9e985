// Marks a sign object of the resort. Signs do nothing at start or in a frame, so this is a plain
// component that the frame's update walk never visits.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Tabela : public Component {
  public:
    RESORT_COMPONENT(Tabela)
};

}  // namespace resort
