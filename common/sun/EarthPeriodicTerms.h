#pragma once

// The sun's heliocentric longitude (L0 to L5), latitude (B0, B1) and radius vector (R0 to R4)
// as series of periodic terms in the Julian ephemeris millennium.
namespace Zelvorin::Common::EarthPeriodicTerms {

struct Series
{
    const double (*terms)[3]; // A, B, C
    int count;
};

constexpr int kLongitudeSeries = 6;
constexpr int kLatitudeSeries = 2;
constexpr int kRadiusSeries = 5;

extern const Series kLongitude[kLongitudeSeries];
extern const Series kLatitude[kLatitudeSeries];
extern const Series kRadius[kRadiusSeries];

} // namespace Zelvorin::Common::EarthPeriodicTerms
