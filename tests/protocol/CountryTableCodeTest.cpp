// The compiled country table: the rows the game and the server rely on, and the lookups.

#include <gtest/gtest.h>

#include <algorithm>

#include "protocol/CountryTable.h"

using protocol::CountryTable;

TEST(CountryTableCode, ListRowsCodesAndFlagsAgree) {
    const auto& names = CountryTable::countryListName();
    const auto& flags = CountryTable::countryListIndex();
    const auto& codes = CountryTable::Countrys();
    struct Known {
        int row;
        const char* name;
        int flag;
        const char* code;
    };
    // A row number selects a name and a flag, and the flag, not the row, selects the code. Algeria
    // is row 1 with flag 7, so codes[7] is "DZ" and rowForFlag(7) leads back to 1.
    for (const Known& k : {Known{0, "Afghanistan", 214, "AF"}, Known{1, "Algeria", 7, "DZ"},
                           Known{2, "American Samoan", 63, "AS"}, Known{3, "Andorra", 68, "AD"},
                           Known{223, "Zimbabwe", 134, "ZW"}, Known{224, "Default", 246, "00"}}) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(names[static_cast<std::size_t>(k.row)], k.name);
        EXPECT_EQ(flags[static_cast<std::size_t>(k.row)], k.flag);
        EXPECT_EQ(codes[static_cast<std::size_t>(k.flag)], k.code);
        EXPECT_EQ(CountryTable::rowForFlag(k.flag), k.row);
    }
    // The last row, "Default", is left out because it stands after "Zimbabwe" and would break the
    // order.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end() - 1));
    // Every listed flag is a distinct number with a country code.
    std::vector<int> sorted(flags.begin(), flags.end());
    // Sorting a copy brings equal flags together, so adjacent_find reports any duplicate.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (int flag : flags) EXPECT_NE(codes[static_cast<std::size_t>(flag)], CountryTable::kUnused) << flag;
    // With 225 of the 255 code slots in use, 30 must stay unused.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CountryTable::kUnused), 255 - 225);
}

TEST(CountryTableCode, LookupsFallBackToTheNeutralFlag) {
    EXPECT_EQ(CountryTable::flagForCode("ZW"), 134);
    EXPECT_EQ(CountryTable::flagForCode("00"), 246);
    // Matching is exact: lower case or an extra letter gets the neutral flag 246.
    for (const char* code : {"", "--", "ZZ", "zw", "ZWE"})
        EXPECT_EQ(CountryTable::flagForCode(code), 246) << code;
    // Row lookup reports -1 for an unknown flag instead of falling back.
    EXPECT_EQ(CountryTable::rowForFlag(-1), -1);
    for (int flag : {-1, 255, 100000, -2147483647 - 1}) EXPECT_EQ(CountryTable::clampFlag(flag), 246) << flag;
    // Both ends of the valid range, 0 and 254, pass through unchanged.
    EXPECT_EQ(CountryTable::clampFlag(0), 0);
    EXPECT_EQ(CountryTable::clampFlag(254), 254);
}
