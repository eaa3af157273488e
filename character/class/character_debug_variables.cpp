#include "character/class/character_debug_variables.h"

#include <algorithm>
#include <cstring>

namespace {

// Loaded into the mode block and the float blocks; the menu tunes them from here.
constexpr float kModeValueA = 0.5f;
constexpr float kModeValueB = 1.0f;

// Clears the plain bytes from `first` up to (not including) `last`.
void ZeroRange(void* first, void* last) {
    auto* begin = static_cast<unsigned char*>(first);
    std::memset(begin, 0, static_cast<size_t>(static_cast<unsigned char*>(last) - begin));
}

}  // namespace

ThresholdRecord::ThresholdRecord()
    : value(0), scale(1.0f), offset(0.0f), mode(0), flagA(0), limitA(16), flagB(0), limitB(16) {}

// Three passes, each overriding the one before: the sub-records' own defaults (the members'
// constructors), zero for the plain ranges, then the explicit defaults.
CharacterDebugVariables::CharacterDebugVariables() {
    ZeroRange(onSwitches, &mode);
    ZeroRange(&blendIn, &threshold);
    ZeroRange(&historyLength, &tailRecord);
    ZeroRange(&tailSwitch, trailing + sizeof(trailing));

    std::fill(onSwitches, onSwitches + kOnSwitchCount, uint8_t{1});
    nameKey = 0xa51f1914e0541b99;
    std::fill(unitScales, unitScales + 3, 1.0f);
    wideScale = 1.25f;
    unsetWord = -1;

    mode = 2;
    modeLevel = 1;
    modeValues[0] = kModeValueA;
    modeValues[1] = kModeValueB;
    std::fill(modeCounts, modeCounts + 3, 1);
    bandFlags[0] = 0;
    bandFlags[1] = 0;

    blendIn = 0.5f;
    blendStep = 0.1f;
    blendFlag = 1;
    blendFloor = -1.0f;
    reactTime = 0.2f;
    reactBlend = 0.5f;
    reactStep = 0.1f;
    reactIndex = -1;
    reactCount = 1;
    reactLimit = 4;
    reactSlot = -1;

    historyLength = 16;
    historyIndex = -1;
    historyFlag = 1;
    historyRange = 8.0f;
    extraSwitch = 1;
    extraCount = 1;

    spanA = 2.0f;
    spanB = 2.0f;
    spanIndex = -1;
    spanBlend = 0.5f;
    spanScale = 2.0f;
    spanKeep = 0.85f;
    spanLow = 0.25f;
    spanMid = 0.3f;
    spanSteps = 3;
    spanHigh = 0.3f;
    spanLimit = 4;
    teamRuleDefault = 0;

    tailFlags[0] = 1;
    tailFlags[1] = 1;
    tailFlags[2] = 0;
    tailRange = 10.0f;
    NamedRef::InitEmpty(&tailRecord);
    tailSwitch = 1;
    std::fill(tailScales, tailScales + 3, 1.0f);
}

// Built on first use, so a static initialiser elsewhere that reads it finds it whole; this
// unit's own initialiser makes that use happen before the main routine at the latest.
CharacterDebugVariables* GetCharacterDebugVariables() {
    static CharacterDebugVariables variables;
    return &variables;
}

namespace {
CharacterDebugVariables* const g_builtBeforeMain = GetCharacterDebugVariables();
}  // namespace

Vec4* CopyVector16(Vec4* out, const Vec4* source) {
    std::memcpy(out, source, sizeof(Vec4));
    return out;
}
