#include <algorithm>
#include <cmath>

#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "engine/spatial/cue_path_query.h"
#include "entities/events/event_message.h"
#include "gameplay/nav_target_point.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "world/attached_state.h"
#include "world/handle_and_transform.h"

namespace {

constexpr uint64_t kSteadyPathType = 0x9ac5fba6ad7337b9;
constexpr uint8_t kAlertFlag = 0x02;  // entityFlags bit 1
// How far a fresh path may drift from the one a slot follows before the slot lets it go, and
// how often its casts run, calm and alert; a steady-path type keeps the unit tolerance.
constexpr float kSteadyTolerance = 1.0f;
constexpr float kCalmTolerance = 0.5f;
constexpr float kAlertTolerance = 1.5f;
constexpr float kCalmRate = 2.0f;
constexpr float kAlertRate = 8.0f;
constexpr int32_t kFastSteps = 100;

bool IsAlert(const Character* c) {
    return (c->flags & kAlertFlag) != 0;
}

float Distance(const Vec4& a, const Vec4& b) {
    const Vec4 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

int32_t StepsBetween(const CueSlot& slot) {
    if (!(slot.stepLength > 0.0f)) return 0;
    return static_cast<int32_t>(std::ceil(Distance(slot.target, slot.origin) / slot.stepLength));
}

// The aim subject as a point and an entity: the record's place and subject, or the set point.
struct AimSubject {
    Vec4 point{};
    const WorldEntity* entity = nullptr;
};

bool FindAimSubject(const Character* c, AimSubject* out) {
    KnowledgeEntryBase* record = nullptr;
    Vec4 point = UnsetPoint;
    Character::GetAimSubject(c, &record, &point);
    if (record == nullptr) {
        if (IsUnsetPoint(point)) return false;
        out->point = point;
        return true;
    }
    HandleAndTransform at;
    HandleAndTransform::Init(&at);
    record->GetPosition(&at);
    out->point = at.transform.position;
    out->entity = record->GetSubjectEntity();
    return true;
}

bool FreshTarget(const Character* c, uint32_t index, const AimSubject& aim, NavTargetResult* out) {
    const NavTargetProvider* provider = c->GetAttentionRecord(index);
    return ComputeNavTargetPoint(c, provider, provider != nullptr ? nullptr : &aim.point, NavTargetParams{},
                                 out);
}

// An active slot keeps its path while a fresh one for its point still matches it.
bool KeepsPath(const Character* c, CueSlot* slot, int32_t n, const AimSubject& aim) {
    slot->pointIndex %= static_cast<uint32_t>(n);
    NavTargetResult fresh;
    if (!FreshTarget(c, slot->pointIndex, aim, &fresh)) {
        const_cast<Character*>(c)->AbandonAttentionPoint(slot->pointIndex);
        return false;
    }
    const float tolerance = IsKindOf(c->GetHandle(), kSteadyPathType)
                                ? kSteadyTolerance
                                : (IsAlert(c) ? kAlertTolerance : kCalmTolerance);
    return Distance(fresh.start, slot->origin) <= tolerance &&
           Distance(fresh.target, slot->target) <= tolerance;
}

// A running slot reaches its point at the end of the path or where the target itself blocks
// it, abandons it where something else does, and otherwise goes on.
bool GoesOn(Character* c, CueSlot* slot, int32_t step, const AimSubject& aim) {
    if (CuePathQuery::IsBlocked(&slot->pathQuery, slot->target, slot->radius)) {
        const void* object = CuePathQuery::GetFirstHitObject(&slot->pathQuery);
        if (object != nullptr && aim.entity != nullptr && object == aim.entity)
            c->ReachAttentionPoint(slot->pointIndex, slot->target);
        else
            c->AbandonAttentionPoint(slot->pointIndex);
        return false;
    }
    const int32_t k = StepsBetween(*slot);
    if (slot->stepCounter + step < std::max(k + 1, 2) - 2) {
        slot->stepCounter = static_cast<int16_t>(slot->stepCounter + step);
        return true;
    }
    c->ReachAttentionPoint(slot->pointIndex, slot->target);
    return false;
}

bool Restart(Character* c, CueSlot* slot, int32_t n, const AimSubject& aim) {
    slot->stepCounter = 1;
    slot->pointIndex = c->cueCounter % static_cast<uint32_t>(n);
    ++c->cueCounter;
    NavTargetResult result;
    if (!FreshTarget(c, slot->pointIndex, aim, &result)) {
        slot->active = 0;
        c->AbandonAttentionPoint(slot->pointIndex);
        return false;
    }
    slot->origin = result.start;
    slot->target = result.target;
    slot->stepLength = result.stepLength;
    slot->radius = result.radius;
    slot->active = 1;
    return true;
}

}  // namespace

void Character::UpdateAttentionPaths(Character* c) {
    if (!HasAttentionDefinition(c)) return;
    const int32_t n = c->GetAttentionPointCount();
    if (n <= 0) return;
    AimSubject aim;
    if (!FindAimSubject(c, &aim)) return;
    const int32_t step = GetDefinitionRecord(c)->attentionFastSteps != 0 ? kFastSteps : 1;
    for (CueSlot& slot : c->cueSlots) {
        CuePathQuery::Reset(&slot.pathQuery);
        const bool running = slot.active != 0 && KeepsPath(c, &slot, n, aim);
        if (!(running && GoesOn(c, &slot, step, aim)) && !Restart(c, &slot, n, aim)) continue;
        const int32_t k = StepsBetween(slot);
        const int32_t last = std::min(slot.stepCounter + step, k >= 2 ? k : 1);
        CuePathQuery::Advance(&slot.pathQuery, slot.origin, slot.target, slot.stepCounter, last,
                              slot.stepLength, IsAlert(c) ? kAlertRate : kCalmRate);
    }
}
