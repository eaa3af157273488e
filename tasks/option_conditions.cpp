/*
 * Judges an option by running tables of small predicates over one OptionContext.
 * EvaluateConditions records each pass as a bit in resultMask and a failure in context->failed;
 * both outlive the call, so later tables can build on earlier ones. The predicates compare context
 * values with the option's definition, while StateTimeReached, ValueWithHysteresis and the two
 * dispatch predicates also write the option's state, which carries stamps and answers into later
 * evaluations.
 */
#include "tasks/option_conditions.h"

#include <cmath>

#include "character/character_fwd.h"
#include "engine/core/key_dispatch.h"
#include "tasks/character_reads.h"
#include "tasks/situation_record.h"

// Bounds are inclusive and count only when their flag is set, so a range without flags accepts
// anything. The negated comparisons make NaN fail a set bound.
bool OptionRange::Passes(const OptionRange& range, float value) {
    if ((range.flags & kMax) != 0 && !(value <= range.max)) return false;
    if ((range.flags & kMin) != 0 && !(value >= range.min)) return false;
    return true;
}

// Mode 0 needs every entry to pass and mode 1 at least one, so an empty list gives true in mode 0
// and false in mode 1. The loop never stops early, because later callbacks still have bits to set
// and state to update.
bool EvaluateConditions(const ConditionEntry* entries, int32_t count, OptionContext* context, int32_t mode) {
    if (context->failed == 0) {
        for (int32_t i = 0; i < 3; ++i) context->snapshot[i] = context->saved[i];
    }
    bool result = mode == 0;
    for (int32_t i = 0; i < count; ++i) {
        if (entries[i].callback(context)) {
            context->resultMask |= uint64_t{1} << (entries[i].bitId % 64);
            if (mode == 1) result = true;
            continue;
        }
        // A failed entry marks the context in mode 1 too, even when another entry makes the result
        // true.
        if (context->failed == 0) context->failed = 1;
        if (mode == 0) result = false;
    }
    return result;
}

namespace OptionCondition {
namespace {

bool TimeRange(const OptionContext* c, const OptionRange& range, float stamp) {
    return OptionRange::Passes(range, c->now - stamp);
}

const float* Timers(const OptionContext* c) {
    const SituationRecord* record = c->character != nullptr ? SituationRecordOf(c->character) : nullptr;
    return record != nullptr ? record->timers : nullptr;
}

// Without a character or its record no stat passes, which fails a non-empty StatAllOf but
// satisfies StatNoneOf.
bool StatPasses(const OptionContext* c, const OptionStat& stat) {
    const float* timers = Timers(c);
    return timers != nullptr && MeetsClampedThreshold(timers, stat.condition, stat.threshold);
}

bool AllResultBitsSet(const OptionContext* c, uint32_t first, uint32_t last) {
    for (uint32_t bit = first; bit <= last; ++bit)
        if ((c->resultMask >> bit & 1u) == 0) return false;
    return true;
}

uint64_t DispatchFor(const OptionContext* c, const void* target, uint64_t key) {
    const uint64_t arguments[3] = {reinterpret_cast<uint64_t>(c->state),
                                   reinterpret_cast<uint64_t>(c->character), c->subjectScriptId};
    return static_cast<uint64_t>(KeyDispatch::Dispatch(target, key, arguments, 3));
}

}  // namespace

bool Never(OptionContext*) {
    return false;
}

bool ForcedOrFlag(OptionContext* c) {
    return (c->flags & OptionContext::kListTest) != 0 || c->definition->forced != 0;
}

bool StatAllOf(OptionContext* c) {
    const OptionStatList* list = c->definition->allOf;
    if (list == nullptr) return false;
    for (int32_t i = 0; i < list->count; ++i)
        if (!StatPasses(c, list->entries[i])) return false;
    return true;
}

// A null list fails but an empty one passes, which the loop alone would not give.
bool StatAnyOf(OptionContext* c) {
    const OptionStatList* list = c->definition->anyOf;
    if (list == nullptr) return false;
    if (list->count == 0) return true;
    for (int32_t i = 0; i < list->count; ++i)
        if (StatPasses(c, list->entries[i])) return true;
    return false;
}

bool StatNoneOf(OptionContext* c) {
    const OptionStatList* list = c->definition->noneOf;
    if (list == nullptr) return true;
    for (int32_t i = 0; i < list->count; ++i)
        if (StatPasses(c, list->entries[i])) return false;
    return true;
}

// Unless bits 6 to 8 are all in resultMask, the stamp moves up to now, so the elapsed time is 0
// and only a minStateTime of 0 or less passes. Bits 6 and 7 come from kListA, which must therefore
// run first on the same context. kKeepStamps leaves the stamp alone.
bool StateTimeReached(OptionContext* c) {
    if ((c->flags & OptionContext::kKeepStamps) == 0 && !AllResultBitsSet(c, 6, 8))
        c->state->stamps[0] = c->now;
    return c->now - c->state->stamps[0] >= c->definition->minStateTime;
}

// The wait binds only when firstOwner is 0 or equals scriptId; a record owned by another id passes
// at once.
bool OwnTimeReached(OptionContext* c) {
    if (!(c->definition->timeLimit > 0.0f)) return true;
    const OptionRelated* related = c->related;
    if (related == nullptr) return true;
    if (related->firstOwner != 0 && related->firstOwner != c->scriptId) return true;
    return c->now - related->time >= c->definition->timeLimit;
}

bool SecondTimeReached(OptionContext* c) {
    return c->now - c->state->stamps[1] >= c->definition->secondMinTime;
}

bool OwnerMatches(OptionContext* c) {
    if (c->definition->ownerCheck == 0 || c->related == nullptr) return true;
    return c->related->secondOwner == 0 || c->related->secondOwner == c->scriptId;
}

bool ComponentValueInRange(OptionContext* c) {
    return OptionRange::Passes(c->definition->componentValue, c->componentValue);
}

bool ClipTimesInRange(OptionContext* c) {
    if (c->definition->clipSet == 0 || !c->clipSetHasTimes) return true;
    return !c->clipWindowHit;
}

bool NotHosted(OptionContext* c) {
    if (c->subject == nullptr || c->subjectCharacter == nullptr || c->hostLive) return false;
    return !c->subjectHasActor || !c->subjectActorTest;
}

// Definition codes sit one above the context's, keeping 0 for no restriction: code 3 needs
// modeCode 2.
bool ModeCodeMatches(OptionContext* c) {
    const int32_t code = c->definition->modeCode;
    if (code == 0) return true;
    return code >= 1 && code <= 4 && c->modeCode == code - 1;
}

// The shared test counts only within the action span, and kItemNotKind18 skips it. Mode 2 also
// accepts a close subject outside the span: offset 4 passes a sharedDistance of 5. A positive
// shared test fails mode 2 at any distance, yet passes mode 3.
bool TimedSharedTest(OptionContext* c) {
    const int32_t mode = c->definition->sharedMode;
    if (mode == 0) return true;
    bool r = c->withinActionSpan;
    bool shared = false;
    if (r && (c->flags & OptionContext::kItemNotKind18) == 0) {
        shared = c->sharedTest;
        r = !shared;
    }
    switch (mode) {
        case 1:
            return r;
        case 2:
            return r || (!shared && c->subjectOffset <= c->definition->sharedDistance);
        case 3:
            return !r;
        default:
            return true;
    }
}

bool CountsInRange(OptionContext* c) {
    return OptionRange::Passes(c->definition->sharedCount, static_cast<float>(c->sharedCount)) &&
           OptionRange::Passes(c->definition->freeCount, static_cast<float>(c->freeCount));
}

// The state flag lets a selected option keep passing slightly outside its range. With range 2 to 5
// and hysteresis 0.5, a value of 5.3 passes only if the flag was left set by an earlier
// evaluation.
bool ValueWithHysteresis(OptionContext* c) {
    const OptionDefinition& d = *c->definition;
    bool passed = OptionRange::Passes(d.value, c->optionValue);
    if (!passed && c->state->hysteresis != 0) {
        const OptionRange widened{d.value.flags, d.value.min - d.hysteresis, d.value.max + d.hysteresis};
        passed = OptionRange::Passes(widened, c->optionValue);
    }
    if ((c->flags & OptionContext::kKeepStamps) == 0) {
        const bool current = c->selected != nullptr && c->selected->definition == c->definition;
        c->state->hysteresis = current && passed ? 1 : 0;
    }
    return passed;
}

bool HeightDiffInRange(OptionContext* c) {
    return OptionRange::Passes(c->definition->heightDiff, c->subjectPosition.y - c->position.y);
}

// The mark makes the dispatch run once and the stored answer serve until the mark is cleared.
// Without a target the stored answer bit decides.
bool DispatchA(OptionContext* c) {
    const void* target = c->definition->dispatchTarget;
    if (target == nullptr) return (c->state->flags & OptionState::kDispatchAAnswer) != 0;
    if ((c->state->flags & OptionState::kDispatchAMark) == 0) {
        const bool answer = DispatchFor(c, target, kDispatchAKey) != 0;
        c->state->flags =
            static_cast<uint8_t>((c->state->flags & ~OptionState::kDispatchAAnswer) |
                                 (answer ? OptionState::kDispatchAAnswer : 0) | OptionState::kDispatchAMark);
        c->state->secondFlags |= 0x01;
    }
    return (c->state->flags & OptionState::kDispatchAAnswer) != 0;
}

// Dispatches only while nothing in the context has failed and the indexed entry isn't this same
// definition. Otherwise the answer bit already in the state is returned and the mark stays as it
// was, so a later evaluation can still ask.
bool DispatchB(OptionContext* c) {
    const void* target = c->definition->dispatchTarget;
    if (target == nullptr) return true;
    if ((c->state->flags & OptionState::kDispatchBMark) == 0 && c->failed == 0) {
        const bool own = c->indexedEntry != nullptr && c->indexedEntry->definition == c->definition;
        if (!own) {
            const bool answer = DispatchFor(c, target, kDispatchBKey) != 0;
            c->state->flags =
                static_cast<uint8_t>((c->state->flags & ~OptionState::kDispatchBAnswer) |
                                     (answer ? OptionState::kDispatchBAnswer : 0) |
                                     OptionState::kDispatchBMark | OptionState::kDispatchBMarkTwo);
        }
    }
    return (c->state->flags & OptionState::kDispatchBAnswer) != 0;
}

bool CoordinatorHandleFree(OptionContext* c) {
    if (c->coordinatorEntry == nullptr || !c->subjectHasClassBit) return true;
    const WorldEntity* named = c->sharedHandleEntity;
    return named == nullptr || named == reinterpret_cast<const WorldEntity*>(EntityOf(c->character));
}

// Mode 1 rejects a linkTest of 0 and mode 2 a positive one; a negative linkTest passes either way.
bool LinkModeMatches(OptionContext* c) {
    const int32_t mode = c->definition->linkMode;
    if (mode != 1 && mode != 2) return true;
    if (c->linkTest < 0) return true;
    return (c->linkTest != 0 ? 2 : 1) != mode;
}

bool CharacterTestMatches(OptionContext* c) {
    return c->characterTest == c->definition->expectedTest;
}

// With no coordinator entry there is no age to measure, so the three coordinator stamp tests pass.
bool CoordinatorStampAInRange(OptionContext* c) {
    return c->coordinatorEntry == nullptr ||
           TimeRange(c, c->definition->coordinatorStamps[0], c->coordinatorStamps[0]);
}

bool CoordinatorStampBInRange(OptionContext* c) {
    return c->coordinatorEntry == nullptr ||
           TimeRange(c, c->definition->coordinatorStamps[1], c->coordinatorStamps[1]);
}

bool CoordinatorStampCInRange(OptionContext* c) {
    return c->coordinatorEntry == nullptr ||
           TimeRange(c, c->definition->coordinatorStamps[2], c->coordinatorStamps[2]);
}

bool CharacterStampAInRange(OptionContext* c) {
    return TimeRange(c, c->definition->characterStamps[0], c->characterStamps[0]);
}

bool CharacterStampBInRange(OptionContext* c) {
    return TimeRange(c, c->definition->characterStamps[1], c->characterStamps[1]);
}

bool ComponentStampInRange(OptionContext* c) {
    return TimeRange(c, c->definition->componentStamp, c->componentStamp);
}

bool FlagMatches(OptionContext* c) {
    const uint8_t bit = (c->flags & OptionContext::kTargetMode1) != 0 ? 1 : 0;
    return bit == c->definition->expectedFlag;
}

const ConditionEntry kListA[6] = {
    {14, &CharacterStampBInRange}, {15, &CharacterStampAInRange}, {16, &CoordinatorStampCInRange},
    {6, &SecondTimeReached},       {7, &OwnTimeReached},          {4, &TimedSharedTest},
};

// DispatchB stands near the end because it reads context->failed: moved up, it would dispatch for
// options that a cheaper test after it rejects.
const ConditionEntry kListB[20] = {
    {13, &CountsInRange},
    {2, &CoordinatorHandleFree},
    {17, &ComponentStampInRange},
    {18, &CoordinatorStampBInRange},
    {19, &CoordinatorStampAInRange},
    {3, &ForcedOrFlag},
    {23, &LinkModeMatches},
    {24, &FlagMatches},
    {25, &CharacterTestMatches},
    {5, &ModeCodeMatches},
    {10, &ComponentValueInRange},
    {11, &StateTimeReached},
    {9, &HeightDiffInRange},
    {12, &OwnerMatches},
    {26, &NotHosted},
    {20, &StatAllOf},
    {21, &StatAnyOf},
    {22, &StatNoneOf},
    {0, &DispatchB},
    {1, &ClipTimesInRange},
};

// Never makes this list fail in mode 0, whatever DispatchA answers; in mode 1 DispatchA alone
// decides.
const ConditionEntry kListC[2] = {
    {28, &Never},
    {27, &DispatchA},
};

}  // namespace OptionCondition
