/*
 * Makes up opponent profiles from a seeded generator. Each profile starts from one skill value
 * between 0 and 1, from which the number of games, the share of wins, the escapes and the purchase
 * flag are drawn, so the figures of one player fit together. Nicknames are put together from the
 * lists below, and flags come from the used entries of the country table. All draws share one
 * generator in sequence, so adding, removing or moving one changes every profile after it for the
 * same seed.
 */
#include "server/ProfileSeeder.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "protocol/CountryTable.h"
#include "protocol/Validation.h"

namespace server {

namespace {

// First names and handles by language; UTF-8, all covered by the game's Latin, Greek and
// Cyrillic font.
const char* const kNames[] = {
    // English
    "Jack",
    "Emily",
    "Oliver",
    "Grace",
    "Harry",
    "Chloe",
    "Mason",
    "Ruby",
    "Liam",
    "Ava",
    // Spanish and Portuguese
    "José",
    "Lucía",
    "Martín",
    "Sofía",
    "João",
    "Inês",
    "Álvaro",
    "Begoña",
    "Conceição",
    "Íñigo",
    // French
    "Chloé",
    "Léa",
    "Théo",
    "Zoé",
    "Anaïs",
    "François",
    "Hélène",
    "Noël",
    // German and Nordic
    "Jürgen",
    "Jörg",
    "Lukas",
    "Björn",
    "Søren",
    "Åsa",
    "Grete",
    // Polish, Czech, Turkish, Romanian
    "Łukasz",
    "Zofia",
    "Wojciech",
    "Jiří",
    "Tomáš",
    "Çağrı",
    "Ayşe",
    "Şule",
    "Ştefan",
    "Ioana",
    // Greek
    "Νίκος",
    "Ελένη",
    "Γιώργος",
    "Μαρία",
    "Δημήτρης",
    // Russian and Ukrainian
    "Дмитрий",
    "Анна",
    "Сергей",
    "Ольга",
    "Иван",
    "Наталія",
    "Олег",
    // Italian, Dutch, Vietnamese (Latin letters with marks)
    "Giulia",
    "Matteo",
    "Daan",
    "Sanne",
    "Nguyễn",
    "Trần",
};

const char* const kWords[] = {
    "Cue",    "Shark", "Pocket", "Break", "Spin",  "Rail",   "Eight", "Nine",  "Chalk", "Bank", "Ace",
    "Lucky",  "Shot",  "Master", "King",  "Queen", "Rocket", "Ghost", "Tiger", "Wolf",  "Taco", "Bolas",
    "Tacada", "Queue", "Kugel",  "Stoß",  "Kij",   "Bila",   "Στέκα", "Кий",   "Шар",
};

// The space is listed twice, so it comes up in two of five names; the empty entry joins the two
// parts directly.
const char* const kSeparators[] = {" ", "_", "", "-", " "};

// The array length is deduced, so the lists can grow without a count to update. The bound is N - 1
// because the distribution includes both ends; an index of N would read past the array.
template <typename T, std::size_t N>
const T& pick(const T (&list)[N], std::mt19937_64& random) {
    return list[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

// Picks one of six patterns with equal chance: a name, a name with a number, name and word, two
// words, word and name, or a word with a year-like number.
std::string nickname(std::mt19937_64& random) {
    std::string name;
    switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0:
            name = pick(kNames, random);
            break;
        case 1:
            name = std::string(pick(kNames, random)) +
                   std::to_string(std::uniform_int_distribution<int>(1, 99)(random));
            break;
        case 2:
            name = std::string(pick(kNames, random)) + pick(kSeparators, random) + pick(kWords, random);
            break;
        case 3:
            name = std::string(pick(kWords, random)) + pick(kSeparators, random) + pick(kWords, random);
            break;
        case 4:
            name = std::string(pick(kWords, random)) + pick(kSeparators, random) + pick(kNames, random);
            break;
        default:
            name = std::string(pick(kWords, random)) +
                   std::to_string(std::uniform_int_distribution<int>(1970, 2012)(random));
    }
    // The limit counts bytes while many letters take two or more, so the cut goes through a UTF-8
    // helper; a plain substr could split a letter.
    return protocol::cutUtf8(name, protocol::kMaxNicknameBytes);
}

}  // namespace

const std::vector<int>& ProfileSeeder::countryFlags() {
    // The generated opponents carry real flag numbers: those of the country table.
    static const std::vector<int> flags = [] {
        // Runs once, on the first call, and later calls return the same list. The flag number is
        // the position in the table, so the index is kept and not the code.
        std::vector<int> used;
        const auto& codes = protocol::CountryTable::Countrys();
        for (int i = 0; i < protocol::CountryTable::kFlagCount; ++i)
            if (codes[static_cast<std::size_t>(i)] != protocol::CountryTable::kUnused) used.push_back(i);
        return used;
    }();
    return flags;
}

std::vector<protocol::Profile> ProfileSeeder::generate(int count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    const auto& flags = countryFlags();
    std::vector<protocol::Profile> profiles;
    // A negative count cast to size_t would ask for an enormous reserve. With the clamp it
    // reserves nothing, the loop doesn't run and the result is empty.
    profiles.reserve(static_cast<std::size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        protocol::Profile p;
        p.nickname = nickname(random);
        p.icon = flags[std::uniform_int_distribution<std::size_t>(0, flags.size() - 1)(random)];
        p.style = i % 8;  // every style, evenly
        // Skill from beginner (0) to expert (1), most players in between.
        double skill = std::clamp(std::normal_distribution<double>(0.45, 0.22)(random), 0.0, 1.0);
        // Games grow exponentially with skill: skill 0 gives about 3.2 and skill 1 about 1995
        // before the random factor, so after rounding a beginner has 2 to 4 games and an expert
        // roughly 1400 to 2600.
        int games = static_cast<int>(std::round(std::pow(10.0, 0.5 + skill * 2.8) *
                                                std::uniform_real_distribution<double>(0.7, 1.3)(random)));
        // Skill 0.5 centres on 0.25 + 0.275 = 0.525. The clamp keeps the noise from producing a
        // player who wins nearly nothing or nearly everything.
        double winShare =
            std::clamp(0.25 + 0.55 * skill + std::normal_distribution<double>(0.0, 0.05)(random), 0.05, 0.92);
        p.successtimes = static_cast<int>(std::round(games * winShare));
        // Taken as the remainder, not rounded separately, so wins and losses add up to games: 57
        // games at a share of 0.5 give 29 wins and 28 losses.
        p.failedtimes = games - p.successtimes;
        // Beginners abandon more matches than experts.
        double escapeShare =
            std::uniform_real_distribution<double>(0.0, 0.08 * (1.0 - skill) + 0.005)(random);
        // This is a count of matches, not a share. The upper limit is 8.5 % at skill 0 and 0.5 %
        // at skill 1, so a beginner with 4 games gets at most 0.34, which rounds to 0.
        p.escaperate = static_cast<int>(std::round(games * escapeShare));
        p.score = p.successtimes * protocol::kScorePerWin;
        // Two in three players above skill 0.6 get the flag. The draw happens only for them, so
        // moving the threshold also shifts the random sequence for the profiles that follow.
        p.hasbuygun = (skill > 0.6 && std::uniform_int_distribution<int>(0, 2)(random) > 0) ? 1 : 0;
        profiles.push_back(std::move(p));
    }
    return profiles;
}

}  // namespace server
