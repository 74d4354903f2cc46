#pragma once

#include <array>
#include <string_view>

namespace protocol {

// The country table shared by the game and the server: flag numbers (cells of the flag sheet
// "ui/b.png", stored in profiles and on the server), their two-letter codes, and the country list
// shown to the player. Built at compile time from assets/countries/countries.tsv.
class CountryTable {
public:
    static constexpr int kFlagCount = 255;    // flag numbers 0 ... 254
    static constexpr int TotalCountry = 225;  // rows of the country list
    static constexpr int kNeutralFlag = 246;  // "00", the list's last row "Default"
    static constexpr std::string_view kUnused = "--";

    // Code of flag number n ("--" for numbers without a country); n must be 0 ... 254.
    static const std::array<std::string_view, kFlagCount>& Countrys();
    // The country list: 224 English names in alphabetical order, then "Default"; and for each
    // row its flag number.
    static const std::array<std::string_view, TotalCountry>& countryListName();
    static const std::array<int, TotalCountry>& countryListIndex();

    // The first flag number whose code equals code (upper case, as in the table), or the neutral
    // flag when none does ("--" and "" never match).
    static int flagForCode(std::string_view code);
    // The list row of flag number n, or −1 when no row has it.
    static int rowForFlag(int flag);
    // n when it is a flag number (0 ... 254), else the neutral flag.
    static int clampFlag(int flag);
};

}  // namespace protocol
