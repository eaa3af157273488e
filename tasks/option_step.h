#pragma once

// The option step: each frame it decides whether a character's current option goes on, picks
// a new one from its option list when needed, and commits the pick, leaving a status code that
// says why nothing was picked.

#include <cstdint>

#include "tasks/option_list.h"

class Character;
class WorldEntityManager;

namespace OptionStep {

// Status codes of the step (Character::optionStatus).
constexpr int32_t kPendingState = 1;
constexpr int32_t kNoRecord = 2;
constexpr int32_t kRecordFailsTests = 3;
constexpr int32_t kRecordThirdTest = 4;
constexpr int32_t kMarkedOnScreen = 5;
constexpr int32_t kBusy = 6;
constexpr int32_t kMovementMode4 = 7;
constexpr int32_t kNoSituation = 8;
constexpr int32_t kRouteTest = 9;
constexpr int32_t kPositionChanged = 10;
constexpr int32_t kSubjectItemHeld = 11;
constexpr int32_t kSubjectItemCarried = 12;
constexpr int32_t kNothingApplied = 13;
constexpr int32_t kRecordTooYoung = 14;
constexpr int32_t kNoOptionList = 15;
constexpr int32_t kStartsHeld = 15;  // the developer switch holds every start
constexpr int32_t kActionGateClosed = 16;
constexpr int32_t kMayNotAct = 17;
constexpr int32_t kNoActionType = 18;
constexpr int32_t kBadActionRecord = 19;
constexpr int32_t kNoTaskController = 22;
constexpr int32_t kActionRefused = 23;
constexpr int32_t kActionEndedAtOnce = 24;
constexpr int32_t kStarted = 0;

// The dispatch RunAll makes per character with a dispatch target.
constexpr uint64_t kNotifyKey = 0xcc3bb5798b8591d7;
// A record younger than this keeps a character of the given class from starting (14).
constexpr int64_t kYoungRecordSpan = int64_t{900} << 32;

bool Select(Character* character, OptionEntry** outOption, OptionState** outState, int32_t mode,
            const OptionEntry* indexedEntry);
void Run(Character* character, float dt);
void Commit(Character* character);
// Run for each live, unblocked character of the world's pool, then the notify dispatch for those
// whose option list has a dispatch target; returns the characters run.
int32_t RunAll(WorldEntityManager* manager, float dt);
void Notify(Character* character, float dt);
bool FindCurrent(Character* character, OptionEntry** outEntry, OptionState** outState);
void ForgetCharacter(Character* character);
// The developer switch that holds every option start (status 15).
extern uint8_t HoldStartsSwitch;
// The developer switch under which the hook selects.
extern uint8_t SelectOnHookSwitch;
void OnCharacterHook(Character* character);

}  // namespace OptionStep

// The frame's situation step: every record updated, then the option step of every character.
void RunSituationStep();
