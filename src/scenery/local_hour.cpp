/*
 * Adds the local clock's hours, minutes and seconds into one fractional hour, so 18:45:00 gives
 * 18.75.
 */
#include "scenery/local_hour.h"

#include "platform/datetime.h"

namespace resort {

float LocalHourOfDay() {
    const CivilTime c = civilFromTicks(nowLocalTicks());
    return static_cast<float>(c.hour) + static_cast<float>(c.minute) / 60.0f +
           static_cast<float>(c.second) / 3600.0f;
}

}  // namespace resort
