// The hour of the day on the player's local clock, as a fraction (13.5 is half past one in the afternoon).
#pragma once

namespace resort {

float LocalHourOfDay();

}  // namespace resort
