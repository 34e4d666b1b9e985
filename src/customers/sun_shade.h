// Something that keeps the sun off the customers near it, such as an open parasol. A customer lying in the
// sun asks every shade of the scene now and then, and does not burn while one covers it.
#pragma once

#include "platform/math.h"

namespace resort {

class SunShade {
  public:
    // Whether a customer at this world point lies in this shade now.
    virtual bool Shades(const Vec3& point) const = 0;

  protected:
    ~SunShade() = default;
};

}  // namespace resort
