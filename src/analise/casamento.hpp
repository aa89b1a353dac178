#pragma once
// Pairing of the assets of a declaration with those of the previous year's
// declaration, in stages of decreasing certainty, and the description
// similarity used by one of those stages.

#include <string_view>

namespace quenvar {

// Jaro similarity of two texts compared byte by byte: 1 for two empty texts,
// 0 when exactly one is empty or nothing matches.
double Jaro(std::string_view s1, std::string_view s2);
// Jaro similarity raised by a bonus of 0.1 per byte of common prefix (at most
// four), capped at 1.
double JaroWinkler(std::string_view s1, std::string_view s2);

}  // namespace quenvar
