// Matching, clearing and scoring on the settled cells.
//
// MatchAndSettle runs at the start of every frame, in every state. It keeps
// no state of its own and works on board, score and matchCount of the game
// state. Only playfield cells ever match: a run that would leave the
// playfield meets a guard cell (always 0) at its second or third cell and
// fails there, and nothing beyond the guards is read.
#pragma once

#include <cstdint>

// Points for each cleared run and for each bonus.
constexpr int32_t RunPoints = 100;
constexpr int32_t BonusPoints = 100;

// 1. Four passes (across, down, down-right, down-left), each scanning rows
//    top to bottom and columns left to right, clear every run of three equal
//    kinds they meet: cells to 0, +100 points, matchCount + 1, the match
//    sound on channel 1.
// 2. Settle: rows 0..11 top to bottom, columns left to right, a filled cell
//    over an empty one moves down one row (so a lone cell drops all the way
//    in one call, a hanging stack one cell per call).
// 3. Bonus: when matchCount exceeds 9, +100 points, the bonus sound on
//    channel 2 and matchCount back to 0 (at most once per call).
void MatchAndSettle();
