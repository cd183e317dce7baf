#pragma once

// The filters' shared constant, written out to the last digit a double holds.
inline constexpr double kTwoPi = 6.283185307179586;
