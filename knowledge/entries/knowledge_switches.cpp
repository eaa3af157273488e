/*
 * Defines the switch bytes that the header declares, all zero at start, and one call that turns
 * them off together.
 */
#include "knowledge/entries/knowledge_switches.h"

namespace KnowledgeSwitches {

uint8_t historyHeader = 0;
uint8_t historyPositions = 0;
uint8_t historySources = 0;
uint8_t suppressPositions = 0;
uint8_t knowledgeDebug = 0;
uint8_t threatTestSight = 0;
uint8_t threatTestHearing = 0;
uint8_t threatTestStatus = 0;
uint8_t noReaction = 0;
uint8_t permissionSwitch = 0;
uint8_t textToScreen = 0;
uint8_t logMirror = 0;
uint8_t extraStamps = 0;
uint8_t rangeDrawing = 0;

// A switch added above must be added here too, or it keeps its value through a reset.
void Reset() {
    historyHeader = historyPositions = historySources = suppressPositions = 0;
    knowledgeDebug = 0;
    threatTestSight = threatTestHearing = threatTestStatus = 0;
    noReaction = permissionSwitch = 0;
    textToScreen = logMirror = extraStamps = rangeDrawing = 0;
}

}  // namespace KnowledgeSwitches
