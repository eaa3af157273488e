// The use candidates of a character (the points and interactive objects its override lists let
// it use, within reach) and the reason a character may not take up a use.

#include <algorithm>
#include <atomic>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/use_candidates.h"
#include "components/character_component19.h"
#include "engine/actors/component_table.h"
#include "engine/actors/entity_modes.h"
#include "engine/animation/animation.h"
#include "engine/interaction/interactive_objects.h"
#include "engine/interaction/use_definitions.h"
#include "engine/points/point_table.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"

namespace {

// How far around the character points are looked for, the setting of an object whose
// definition names none, and the reach of one without a reach of its own.
constexpr float kPointSearchExtent = 10.0f;
// GatherObjects uses this and the next default whenever the definition is missing or its has-flag
// is 0. Since a reach of 0 is not above zero, such an object is tested by its radii in WithinReach
// rather than by its use area.
constexpr uint64_t kDefaultUseSetting = 0;
constexpr float kDefaultReach = 0.0f;
constexpr uint8_t kHighLevel = 1;  // levels above it need the point use record

// Running totals since the last reset. Each is bumped with relaxed ordering because nothing else
// is published through them; they are plain tallies.
std::atomic<uint64_t> g_gathers{0};
std::atomic<uint64_t> g_pointEntries{0};
std::atomic<uint64_t> g_objectEntries{0};

// Blocked and excluded points are never a use.
bool AcceptUsablePoint(void* /*record*/, uint16_t index) {
    // An index without an entry is turned down here, which is why GatherPoints reads the entry of
    // an accepted index without testing it again.
    const PointEntry* entry = PointTable::Find(GetPointTable(), index);
    return entry != nullptr && (entry->descriptor & (PointEntry::kBlocked | PointEntry::kExcluded)) == 0;
}

// Appends point candidates from index written onwards and returns the new total. The two flags
// split the points by the level of their object: high admits levels 2 and up, low admits levels 0
// and 1, and both together admit every level.
int32_t GatherPoints(const Character* c, bool high, bool low, UseCandidate* out, int32_t written,
                     int32_t maximum) {
    uint16_t found[Character::kMaxPointCandidates];
    // The query fills a local buffer with its own limit, separate from maximum, because points can
    // still be dropped below and must not use up places in out.
    const int32_t count =
        PointTable::Query(GetPointTable(), c->transform.position, kPointSearchExtent, &AcceptUsablePoint,
                          nullptr, found, Character::kMaxPointCandidates);
    for (int32_t i = 0; i < count && written < maximum; ++i) {
        const PointEntry* entry = PointTable::Find(GetPointTable(), found[i]);
        const EngineObject* object = ObjectId::Resolve(static_cast<uint32_t>(entry->objectId));
        // A point whose object id no longer resolves has no level to judge, so it is left out.
        if (object == nullptr) continue;
        if (!((high && object->level > kHighLevel) || (low && object->level <= kHighLevel))) continue;
        UseCandidate& candidate = out[written++];
        candidate = UseCandidate{};
        candidate.pointIndex = found[i];
        // Low-level points carry this same key too; the low record decides only whether they are
        // gathered.
        candidate.key = Character::kPointUseRecord;
        candidate.reach = -1.0f;
    }
    return written;
}

// An exclusive record overrides the ordinary rule: only that id passes, and MayUseRecord is not
// asked. Id 0 is turned down first, so an object without a record can't match anything.
bool AcceptsObject(const Character* c, uint64_t recordId) {
    if (recordId == 0) return false;
    if (c->exclusiveRecord != 0) return recordId == c->exclusiveRecord;
    return Character::MayUseRecord(c, recordId);
}

// A positive reach only selects the test: the character must then stand in the object's use area,
// and the number itself is not compared. Otherwise the distance must lie in the ring between the
// two radii, both ends included. With radii 1 and 3, a distance of 2 passes as 1 <= 4 <= 9, while
// 0.5 fails for being too close.
bool WithinReach(const Character* c, const WorldEntity* object, const InteractiveObjectState* state,
                 float reach) {
    if (reach > 0.0f) return UseArea::Contains(&state->area, c->transform.position);
    const float distanceSq = DistanceSquared3(c->transform.position, object->transform.position);
    return distanceSq >= state->innerRadius * state->innerRadius &&
           distanceSq <= state->outerRadius * state->outerRadius;
}

void WriteObject(UseCandidate* out, const EntityHandle& handle, const InteractiveObjectDefinition* definition,
                 float reach) {
    *out = UseCandidate{};
    // The entry was reset just before, so fields not written here hold their defaults and nothing
    // is left from an earlier use of the caller's array.
    out->flags = UseCandidate::kObject;
    out->objectByte = UseCandidate::kObjectByte;
    out->object = handle;
    out->key =
        definition != nullptr && definition->hasSetting != 0 ? definition->setting : kDefaultUseSetting;
    const Vec4 vector = definition != nullptr ? definition->vector : Vec4{};
    static_assert(sizeof(out->words) == sizeof(Vec4));
    // Copied as raw bytes because words is not declared as a Vec4; the assertion above stops the
    // build if the two sizes ever differ.
    std::copy_n(reinterpret_cast<const unsigned char*>(&vector), sizeof(Vec4),
                reinterpret_cast<unsigned char*>(out->words));
    out->reach = reach;
}

// Continues after the points already in out. The maximum covers both kinds together, so points
// take their places first: with a maximum of 8 and 6 points written, at most 2 objects follow.
int32_t GatherObjects(const Character* c, UseCandidate* out, int32_t written, int32_t maximum) {
    const int32_t objects = InteractiveObjects::Count();
    for (int32_t i = 0; i < objects && written < maximum; ++i) {
        const EntityHandle handle = InteractiveObjects::Get(i);
        const InteractiveObjectState* state = InteractiveObjects::GetState(handle);
        if (state == nullptr || !AcceptsObject(c, state->recordId)) continue;
        const InteractiveObjectDefinition* definition = state->definition;
        const float reach =
            definition != nullptr && definition->hasReach != 0 ? definition->reach : kDefaultReach;
        if (!WithinReach(c, handle.Resolve(), state, reach)) continue;
        WriteObject(&out[written++], handle, definition, reach);
    }
    return written;
}

}  // namespace

// Returns how many entries of out were filled, points before objects. The caller owns out and must
// give it room for maximum entries. A handle that is not a character, or a maximum of 0 or less,
// gives 0 and is not counted as a gather.
int32_t Character::GatherUseCandidates(const EntityHandle& handle, UseCandidate* out, int32_t maximum) {
    const Character* c = Character::Cast(handle.Resolve());
    if (c == nullptr || maximum <= 0) return 0;
    g_gathers.fetch_add(1, std::memory_order_relaxed);
    const bool high = MayUseRecord(c, kPointUseRecord);
    const bool low = MayUseRecord(c, kLowPointUseRecord);
    int32_t written = high || low ? GatherPoints(c, high, low, out, 0, maximum) : 0;
    g_pointEntries.fetch_add(static_cast<uint64_t>(written), std::memory_order_relaxed);
    // Remembered so that the object tally gets only the share added after the points: 6 points and
    // a final total of 8 add 2.
    const int32_t points = written;
    written = GatherObjects(c, out, written, maximum);
    g_objectEntries.fetch_add(static_cast<uint64_t>(written - points), std::memory_order_relaxed);
    return written;
}

// The three loads are separate, so a gather running on another thread may show in one count and
// not yet in another.
UseCandidateCounts ReadUseCandidateCounts() {
    return UseCandidateCounts{g_gathers.load(), g_pointEntries.load(), g_objectEntries.load()};
}

void ResetUseCandidateCounts() {
    g_gathers = 0;
    g_pointEntries = 0;
    g_objectEntries = 0;
}

// ---- why a use is refused ----

namespace {

// The size of these codes matters, not just their difference: UseBlockFilter compares them with
// the query's threshold, and a higher code gets past a higher threshold. Renumbering one changes
// which objections a query overlooks.
constexpr int32_t kStateCode = 13;
constexpr int32_t kTargetCode = 12;
constexpr int32_t kRefusedCode = 18;
constexpr int32_t kHeldCode = 20;
constexpr int32_t kItemCode = 26;
constexpr int32_t kActionNodeSlot = 27;

// The animation parameter that keeps a character from a use while it is set above the
// threshold.
constexpr uint64_t kBlockingParameter = 0xe176e46d7db9034f;
constexpr float kBlockingParameterThreshold = 0.5f;

const TablePart* PrimaryPartOf(const Character* c) {
    return c->componentTable != nullptr ? &c->componentTable->primaryPart : nullptr;
}

bool IsActiveMode(int32_t mode) {
    return mode == 1 || mode == 2;
}

// Idle, overridden, else the bit of the primary part's mode; a mode outside 0 to 2 shows none.
uint32_t StateBit(const Character* c) {
    if (c->IsIdle()) return UseDefinition::kIdleState;
    if (c->IsInOverrideState()) return UseDefinition::kOverrideState;
    const TablePart* part = PrimaryPartOf(c);
    const int32_t mode = part != nullptr ? part->mode : 0;
    if (mode == 0) return UseDefinition::kModeZeroState;
    return IsActiveMode(mode) ? UseDefinition::kModeActiveState : 0;
}

// Sets the text and hands the code back, so a test can refuse in a single return statement.
// Callers that want no text pass null.
int32_t Refuse(int32_t code, const char** outText) {
    if (outText != nullptr) *outText = UseBlockText(code);
    return code;
}

// The definition's own conditions, all reported under the state code. kAnyState waives only the
// state test; team and flag are still checked.
int32_t DefinitionObjection(const Character* c, const UseDefinition* definition, const char** outText) {
    if ((definition->allowedStates & UseDefinition::kAnyState) == 0 &&
        (definition->allowedStates & StateBit(c)) == 0)
        return Refuse(kStateCode, outText);
    const uint8_t team = c->GetTeamIndex();
    // The range test must come first, since shifting a 32-bit value by 32 or more is undefined.
    // Team 3 needs bit 0x8 in the mask; a team of 32 or above is refused whatever the mask holds.
    if (team >= 32 || (definition->teamMask & (1u << team)) == 0) return Refuse(kStateCode, outText);
    if (definition->admitsFlagH == 0 && c->IsStateFlagH()) return Refuse(kStateCode, outText);
    return UseBlockQuery::kNoObjection;
}

// The movement component (slot 4) and the use component (slot 19) keep a character busy.
// The action-node component's test: without a current target, a mode subject nearer than the
// query's limit refuses (the distance is kept in the query); with one, the target's mode does.
int32_t ModeObjection(const Character* c, const UseDefinition* definition, UseBlockQuery* query,
                      const char** outText) {
    if (c->componentTable == nullptr || ComponentTable::Get(c->componentTable, kActionNodeSlot) == nullptr)
        return UseBlockQuery::kNoObjection;
    const auto* target = static_cast<const WorldEntity*>(c->GetCurrentTarget());
    const EntityModeRecord* record = Entity::GetCurrentModeRecord(target != nullptr ? target : c);
    if (record == nullptr) return UseBlockQuery::kNoObjection;
    if (target == nullptr) {
        // Written as negated comparisons so that a limit of 0 or a NaN distance raises no
        // objection. With a limit of 5, a distance of 3 is stored and goes on to the mode tests,
        // while exactly 5 ends here.
        if (!(query->distanceLimit > 0.0f) || !(record->distance < query->distanceLimit))
            return UseBlockQuery::kNoObjection;
        query->distance = record->distance;
    }
    // Mode 2 refuses whatever the definition says. Mode 1 can be admitted by the definition, so a
    // use without one is refused in either mode.
    if (record->modeWord == 2) return Refuse(kTargetCode, outText);
    const bool admitsModeOne = definition != nullptr && definition->admitsModeOne != 0;
    if (record->modeWord == 1 && !admitsModeOne) return Refuse(kStateCode, outText);
    return UseBlockQuery::kNoObjection;
}

bool SlotReportsBusy(const Character* c, int32_t slot) {
    if (c->componentTable == nullptr) return false;
    // An empty slot, or a component that is not a TableComponent, yields null from the cast and
    // counts as not busy.
    const auto* component = dynamic_cast<const TableComponent*>(ComponentTable::Get(c->componentTable, slot));
    return component != nullptr && component->IsBusyForModules();
}

// Objects only while the part is both active and in mode 1 or 2. A definition lifts this by being
// of the free kind or by admitting an active part; without a definition nothing lifts it.
bool PrimaryPartObjects(const Character* c, const UseDefinition* definition) {
    const TablePart* part = PrimaryPartOf(c);
    if (part == nullptr || !IsActiveMode(part->mode) || part->active == 0) return false;
    return definition == nullptr ||
           (definition->kind != UseDefinition::kFreeKind && definition->admitsActivePart == 0);
}

bool BlockingParameterSet(const Character* c) {
    AnimationComponent* animation = Entity::GetAnimationComponent(c);
    const AnimParameter* parameter =
        animation != nullptr ? AnimationComponent::FindParameter(animation, kBlockingParameter) : nullptr;
    // The value counts only once setCount is nonzero, and it must exceed the threshold: exactly
    // 0.5 does not block.
    return parameter != nullptr && parameter->setCount != 0 && parameter->value > kBlockingParameterThreshold;
}

// The use component (slot 19) refuses a use while it is not ready to engage one.
bool UseComponentRefuses(const WorldEntity* candidate) {
    const Character* c = Character::Cast(const_cast<WorldEntity*>(candidate));
    const auto* use = c != nullptr
                          ? static_cast<const CharacterComponent19*>(Character::GetComponentOfOwner(c, 19))
                          : nullptr;
    // A character without a component in slot 19 is not refused.
    return use != nullptr && !use->IsReadyToEngage();
}

}  // namespace

// Returns string literals, so a query may keep the pointer and nobody frees it.
const char* UseBlockText(int32_t code) {
    switch (code) {
        case kTargetCode:
            return "busy with its target";
        case kStateCode:
            return "not in a state to use it";
        case kRefusedCode:
            return "its use component refuses";
        case kHeldCode:
            return "held out of every use";
        case kItemCode:
            return "holds an item";
        default:
            return "";
    }
}

// The first test to object decides the code, so their order is part of the result: a held
// character carrying an item reports 20, not 26. Code 18 does not come from here; UseBlockFilter
// adds it.
int32_t Character::GetUseBlockReason(const void* /*ignored*/, uint64_t useKey, const char** outText,
                                     UseBlockQuery* query) {
    if (outText != nullptr) *outText = UseBlockText(UseBlockQuery::kNoObjection);
    const Character* c = query != nullptr ? Character::Cast(query->candidate) : nullptr;
    if (c == nullptr || Entity::GetAnimationComponent(c) == nullptr) return UseBlockQuery::kNoObjection;
    // Asked before the definition is looked up, so no definition can lift a hold.
    if (UseHolds::IsHeld(c->GetHandle())) return Refuse(kHeldCode, outText);
    // A key without a definition skips the state and team conditions but also gains none of the
    // exemptions in the later tests.
    const UseDefinition* definition = UseDefinitions::Find(useKey);
    if (definition != nullptr) {
        const int32_t objection = DefinitionObjection(c, definition, outText);
        if (objection != UseBlockQuery::kNoObjection) return objection;
    }
    const int32_t modeObjection = ModeObjection(c, definition, query, outText);
    if (modeObjection != UseBlockQuery::kNoObjection) return modeObjection;
    const bool admitsItem = definition != nullptr && definition->admitsHeldItem != 0;
    if (c->GetHeldItem() != nullptr && !admitsItem) return Refuse(kItemCode, outText);
    if (SlotReportsBusy(c, 4) || SlotReportsBusy(c, 19)) return Refuse(kStateCode, outText);
    if (PrimaryPartObjects(c, definition) || BlockingParameterSet(c)) return Refuse(kStateCode, outText);
    if (c->componentTable != nullptr && c->componentTable->blockingPart.active != 0)
        return Refuse(kStateCode, outText);
    return UseBlockQuery::kNoObjection;
}

// True keeps the candidate. The query must not be null here, and its text and code are filled in
// either case, so a kept candidate may still carry an objection that the threshold let pass.
bool Character::UseBlockFilter(const void* ignored, uint64_t useKey, UseBlockQuery* query) {
    const char* text = nullptr;
    const int32_t code = GetUseBlockReason(ignored, useKey, &text, query);
    query->text = text;
    query->code = code;
    // Without a threshold every objection rejects; with one, only codes above it do. At threshold
    // 18, codes 20 and 26 reject, while 12 and 13 pass on to the next test.
    if (code != UseBlockQuery::kNoObjection &&
        (query->threshold == UseBlockQuery::kNoObjection || query->threshold < code))
        return false;
    // Only a query whose threshold is exactly 18 asks the use component, and its refusal replaces
    // any lower code stored above.
    if (query->threshold == kRefusedCode && UseComponentRefuses(query->candidate)) {
        query->text = UseBlockText(kRefusedCode);
        query->code = kRefusedCode;
        return false;
    }
    return true;
}
