#pragma once

#include <cstdint>
#include <vector>

#include "protocol/Profile.h"

namespace server {

// Generated opponent profiles for a fresh database, so that matching and the ranking have
// players on a fresh install: nicknames in several languages' letters (some with spaces,
// many with non-ASCII letters), flag numbers of real countries, every play style, scores from
// beginners to experts with wins, losses and escapes that fit them. The same seed gives the
// same profiles; every profile passes protocol::profileError (without a udid).
class ProfileSeeder {
public:
    static std::vector<protocol::Profile> generate(int count, std::uint64_t seed = 0x5eed0f9a11);

    // The flag numbers that belong to a country (or the neutral flag), from the country table.
    static const std::vector<int>& countryFlags();
};

}  // namespace server
