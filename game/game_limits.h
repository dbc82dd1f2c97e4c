// The game's sizes and ranges, named once: the rules, the drawing and the
// name entry use them, and a replay file's reader checks a recorded start
// against them, so a file cannot start a game the game itself could not be
// in.
#pragma once

#include <cstdint>

// ---- [SECTION] Board
constexpr int32_t BoardColumns = 6;  // playfield columns 0..5
constexpr int32_t BoardRows = 13;    // playfield rows 0..12
constexpr int32_t GridColumns = 7;   // with the guard column
constexpr int32_t GridRows = 14;     // with the guard row

// ---- [SECTION] Blocks
// A cell holds 0 (empty) or a kind 1..KindCount; pieces are drawn from
// 1..KindCount - 1 only (the generator's draw, game/playfield.h).
constexpr int32_t KindCount = 6;

// ---- [SECTION] Updates
// The update counter runs 0..LastTick, then starts again: a piece falls a
// row each time it is 0.
constexpr int32_t LastTick = 6;

// ---- [SECTION] High-score table and names
constexpr int32_t TableEntries = 10;  // entries 1..10 are shown and saved
constexpr int32_t HiddenSlot = 11;
// The 37 characters a name may hold, in alphabet order.
constexpr const char NameAlphabet[] = "abcdefghijklmnopqrstuvwxyz!1234567890";
constexpr int32_t NameAlphabetLength = static_cast<int32_t>(sizeof NameAlphabet - 1);
constexpr int32_t NameLength = 3;
