#pragma once

// Developer switches of the knowledge code: global bytes that developer-menu items bind to.
// All start off.

#include <cstdint>

namespace KnowledgeSwitches {

extern uint8_t historyHeader;      // print the log's own record as a header line
extern uint8_t historyPositions;   // print position records
extern uint8_t historySources;     // print each record's source location
extern uint8_t suppressPositions;  // do not log position records at all
// The single-entry container answers no entries while it is set.
extern uint8_t knowledgeDebug;
// Each skips one test of the threat query.
extern uint8_t threatTestSight;
extern uint8_t threatTestHearing;
extern uint8_t threatTestStatus;
// No entry reacts to what it knows.
extern uint8_t noReaction;
// The game-wide permission switch: while it is on, a character whose permission gate is shut
// (it is not allowed to act) fails the knowledge owner gates.
extern uint8_t permissionSwitch;
// Entry text goes to the screen cursor; it is also mirrored to the log; extra stamp lines;
// the alert state draws its reach rings.
extern uint8_t textToScreen;
extern uint8_t logMirror;
extern uint8_t extraStamps;
extern uint8_t rangeDrawing;

void Reset();

}  // namespace KnowledgeSwitches
