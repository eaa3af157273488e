// The setters through which modules, natives and the variant classes change a character's
// state: the timed mode, the guard pointer, the point table, the selected entry and the flags
// that mark where it was placed.

#include <algorithm>

#include "character/class/character.h"
#include "engine/world/entity_now.h"
#include "options/game_clock.h"
#include "world/value_binding.h"

namespace {

// A negative duration keeps the mode on for this long.
constexpr GameTime kOpenTimedModeSpan = Units(300000);
constexpr uint8_t kOriginPlacedBit = 0x80;  // originFlags
constexpr uint8_t kOriginQueryBit = 0x10;   // originFlags
constexpr uint8_t kQueryBit3 = 0x08;        // queryFlags
constexpr uint8_t kLatchBit4 = 0x10;        // latchFlags
constexpr int32_t kDefaultValueEntry = 1;

}  // namespace

void Character::SetTimedModeFlag(Character* character, bool on, float blend, float duration,
                                 std::source_location /*loc*/) {
    if (!on) {
        character->modeFlags &= static_cast<uint8_t>(~kTimedMode);
        character->timedModeEnd = kNeverTime;
        character->OnTimedModeChanged(blend);
        return;
    }
    character->OnTimedModeChanged(blend);
    const GameTime span = duration >= 0.0f ? SecondsToTime(duration) : kOpenTimedModeSpan;
    character->modeFlags |= kTimedMode;
    character->timedModeEnd = NowOf(character) + span;
}

void Character::SetGuardPointer(Character* character, const void* pointer) {
    if (character->guardPointer != pointer) character->guardPointer = pointer;
}

void Character::MarkPlacementOrigin(Character* character) {
    const bool queried = (character->originFlags & kOriginQueryBit) != 0;
    character->originFlags |= kOriginPlacedBit;
    character->queryFlags = queried ? static_cast<uint8_t>(character->queryFlags & ~kQueryBit3)
                                    : static_cast<uint8_t>(character->queryFlags | kQueryBit3);
}

void Character::SetPointTable(Character* character, const Vec4 (&points)[16], uint8_t mode) {
    std::copy(points, points + 16, character->pointTable);
    character->pointTableMode = mode;
}

void Character::SetSelectedEntry(Character* character, int32_t index) {
    if (index == character->selectedEntry) return;
    character->selectedEntry = index;
    // Entry 1 selects the default value; any other selected entry the stored one.
    if (GetSelectedEntryRecord(character) != nullptr)
        ApplyStoredOrDefaultValue(&character->storedValueRecord, index == kDefaultValueEntry);
}

void Character::StampServiceClock(Character* character) {
    character->serviceClockStamp = static_cast<int64_t>(GetFrameCounter());
}

void Character::SetLatchBit4(Character* character, uint8_t on) {
    character->latchFlags = on != 0 ? static_cast<uint8_t>(character->latchFlags | kLatchBit4)
                                    : static_cast<uint8_t>(character->latchFlags & ~kLatchBit4);
}
