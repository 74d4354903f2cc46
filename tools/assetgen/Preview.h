#pragma once
// Preview: a match-like picture made from the generated art alone (room, table, racked balls
// with shadows and gloss, the cue with its shadow and the sight line), for judging the art
// without running the game.

#include <filesystem>

// Reads the pictures from res (a built res/ folder) and writes a 1280 x 720 PNG; false on failure.
bool writePreview(const std::filesystem::path& res, const std::filesystem::path& png);
