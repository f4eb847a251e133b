#pragma once

// The station's version, from the project version in the build (one number for
// every program, package and report).
inline constexpr const char *StationVersion = STATION_VERSION;
