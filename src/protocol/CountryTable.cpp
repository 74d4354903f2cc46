/*
 * Answers lookups between flag numbers, country codes and rows of the country list. The rows come
 * from an included list that static_assert checks during compilation; build() derives three arrays
 * from it on the first call of tables(), and every later lookup reads those same arrays by linear
 * search or index.
 */
#include "protocol/CountryTable.h"

#include <algorithm>

namespace protocol {

namespace {

struct Row {
    int flag;
    std::string_view code;
    std::string_view name;
};

// One row per flag number, generated from assets/countries/countries.tsv.
constexpr Row kRows[] = {
#include "protocol/CountryRows.inc"
};

struct Tables {
    std::array<std::string_view, CountryTable::kFlagCount> codes;
    std::array<std::string_view, CountryTable::TotalCountry> names;
    std::array<int, CountryTable::TotalCountry> flags;
};

// Fills the codes by flag number, then sorts pointers to the listed rows by name and copies names
// and flags out in that order, so index i means the same country in both. The static_asserts below
// guarantee that all 225 entries get filled.
Tables build() {
    Tables t;
    t.codes.fill(CountryTable::kUnused);
    std::array<const Row*, CountryTable::TotalCountry> listed{};
    std::size_t count = 0;
    const Row* neutral = nullptr;
    for (const Row& row : kRows) {
        t.codes[static_cast<std::size_t>(row.flag)] = row.code;
        if (row.code == CountryTable::kUnused) continue;
        if (row.flag == CountryTable::kNeutralFlag) {
            // Keeps the last place free for the neutral row, which is set aside here and appended
            // after the sort.
            neutral = &row;
        } else if (count < listed.size() - 1) {
            listed[count++] = &row;
        }
    }
    std::sort(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(count),
              [](const Row* a, const Row* b) { return a->name < b->name; });
    // "Default" closes the list whatever its spelling sorts as.
    if (neutral) listed[count++] = neutral;
    for (std::size_t i = 0; i < count; ++i) {
        t.names[i] = listed[i]->name;
        t.flags[i] = listed[i]->flag;
    }
    return t;
}

// The local static is built once, on first use, and initialised safely even when several threads
// call at once. References handed out from it stay valid until the program ends.
const Tables& tables() {
    static const Tables t = build();
    return t;
}

constexpr bool rowsAreSound() {
    int listedRows = 0;
    int index = 0;
    for (const Row& row : kRows) {
        // Requires each row's flag to equal its position, which is what lets build() use it as an
        // index and kRows be indexed by flag.
        if (row.flag != index++) return false;
        if (row.code != CountryTable::kUnused) ++listedRows;
    }
    return listedRows == CountryTable::TotalCountry &&
           kRows[CountryTable::kNeutralFlag].code == std::string_view("00");
}
static_assert(sizeof(kRows) / sizeof(kRows[0]) == CountryTable::kFlagCount, "one row per flag number");
static_assert(rowsAreSound(), "rows in flag order, 225 countries listed, flag 246 is \"00\"");

}  // namespace

const std::array<std::string_view, CountryTable::kFlagCount>& CountryTable::Countrys() {
    return tables().codes;
}

const std::array<std::string_view, CountryTable::TotalCountry>& CountryTable::countryListName() {
    return tables().names;
}

const std::array<int, CountryTable::TotalCountry>& CountryTable::countryListIndex() {
    return tables().flags;
}

int CountryTable::flagForCode(std::string_view code) {
    // Without this, "--" would match the first unused flag number.
    if (code.empty() || code == kUnused) return kNeutralFlag;
    const auto& codes = Countrys();
    for (int i = 0; i < kFlagCount; ++i)
        if (codes[static_cast<std::size_t>(i)] == code) return i;
    return kNeutralFlag;
}

// Gives -1 for unused numbers, which have no row, so test the result before using it as an index.
// The neutral flag 246 gives the last row, 224.
int CountryTable::rowForFlag(int flag) {
    const auto& flags = countryListIndex();
    for (int i = 0; i < TotalCountry; ++i)
        if (flags[static_cast<std::size_t>(i)] == flag) return i;
    return -1;
}

// Checks only the range: 255 and -1 become 246, but an unused number within the range is kept.
int CountryTable::clampFlag(int flag) {
    return flag >= 0 && flag < kFlagCount ? flag : kNeutralFlag;
}

}  // namespace protocol
