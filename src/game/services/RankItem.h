#pragma once

#include <string>

// RankItem is one row of the server's ranking, in the server's order.
struct RankItem {
    bool me = false;       // the requesting player's own row
    std::string rank;      // shown as is ("1", "2", ...)
    int icon = 0;          // flag index
    std::string nickname;  // UTF-8
    int exp = 0;           // experience points
};
