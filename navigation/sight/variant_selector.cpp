/*
 * Chooses the sight profile a character applies to a target and keeps two lists of targets, allied
 * and hostile, that deserve a line-of-sight check. Reload looks up the profile grids; a choice
 * then turns the target's state into a row and column of the first grid present. RefreshCandidates
 * marks a list stale, clears the mark on targets that still qualify and compacts the rest away.
 * Both halves meet in the candidate entry: its level can raise the row, and its cache slots let
 * BuildForTarget reuse a view volume. Grid pointers start out null, so Bind, SetKey or Reload must
 * run first.
 */
#include "navigation/sight/variant_selector.h"

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/character_component_table.h"
#include "character/class/character_type_ref.h"
#include "character/class/shared_settings.h"
#include "components/slot_components.h"
#include "engine/actors/sight_world.h"
#include "engine/world/entity_queries.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/entries/tracked_record.h"
#include "navigation/sight/character_reads.h"
#include "navigation/sight/sight_profile.h"
#include "navigation/sight/sight_rays.h"
#include "navigation/sight/view_profile_cache.h"
#include "navigation/sight/view_volume.h"
#include "navigation/tuning_record.h"

uint8_t SightHidePlayerA = 0;
uint8_t SightHidePlayerB = 0;

namespace {

// How far beyond the settings' ally distance an inactive ally may be by path.
constexpr float kAllyDistanceFactor = 1.5f;
constexpr uint8_t kCharacterVariantEType = 1;

Character* OwnerOf(const VariantSelector* selector) {
    WorldEntity* entity = selector->owner.ResolveAndTouch();
    return entity != nullptr ? CastToCharacter(entity) : nullptr;
}

// Precedence is the explicit key's grid, the owner's, then the default. One grid is chosen as a
// whole: an empty cell in it is not looked up in the next.
const VariantRecord* FirstGrid(const VariantSelector* selector) {
    if (selector->keyRecord != nullptr) return selector->keyRecord;
    if (selector->ownerRecord != nullptr) return selector->ownerRecord;
    return selector->defaultRecord;
}

const KnowledgeEntryBase* NewestAbout(const Character* owner, const WorldEntity* target) {
    if (owner == nullptr || KnowledgeOf(owner) == nullptr || target == nullptr) return nullptr;
    return ActorKnowledge::FindNewestByHandle(KnowledgeOf(owner), target->GetHandle());
}

CharacterComponent13* Component13(const Character* owner) {
    if (owner == nullptr || EntityOf(owner)->componentTable == nullptr) return nullptr;
    return static_cast<CharacterComponent13*>(ComponentTable::Get(EntityOf(owner)->componentTable, 13));
}

bool LinkedRecordSpecial(const Character* owner) {
    const CharacterComponent13* component = Component13(owner);
    return component != nullptr && CharacterComponent13::IsLinkedRecordSpecial(component);
}

WorldEntity* ActorOf(WorldEntity* target) {
    return target != nullptr ? Entity::AsTargetActor(target) : nullptr;
}

// Takes the highest of up to three levels: the actor's own state, its awareness level and the
// level in its candidate entry. A non-actor starts from 0. With stateLevel 1, awareness 0 and
// candidate bits 6, read as -2, the row is 1. Without a selector the candidate level is left out.
// The target must not be null.
int32_t StateRow(const Character* owner, VariantSelector* selector, WorldEntity* target) {
    WorldEntity* actor = ActorOf(target);
    const AwarenessObject* awareness = Entity::GetAwarenessObject(target);
    int32_t row = actor != nullptr ? actor->sight.stateLevel : 0;
    if (awareness != nullptr) row = std::max(row, AwarenessObject::GetLevel(awareness, 1));
    (void)owner;
    if (selector != nullptr) {
        if (const CandidateEntry* entry = VariantSelector::FindCandidate(selector, target->GetHandle())) {
            row = std::max(row, entry->SightLevel());
        }
    }
    return row;
}

void ReportLost(const Character* owner, const EntityHandle& handle) {
    ActorKnowledge* knowledge = KnowledgeOf(owner);
    if (knowledge == nullptr) return;
    TrackedRecordE record;
    record.firstHandle = handle;
    knowledge->Perceive(&record);
}

bool AdmitsAlly(const Character* owner, WorldEntity* target) {
    WorldEntity* actor = Entity::AsTargetActor(target);
    if (actor == nullptr) return false;
    if (!actor->IsInactive()) return true;
    if (Entity::TestState(actor, SightState::kStateF)) return false;
    Vec4 probe = actor->transform.position;
    if (const Character* character = CastToCharacter(actor)) ProbePositionOf(character, &probe);
    float distance = 0.0f;
    if (!NavTryDistanceOf(owner, probe, &distance)) return false;
    return distance <= kAllyDistanceFactor * GetSharedSettingsRecord()->allyDistance;
}

// The farthest any profile of the grid sees; a range that is no number reaches everywhere.
float GridReach(const VariantRecord* grid) {
    float reach = -1.0f;
    if (grid == nullptr) return reach;
    for (const auto& row : grid->profiles) {
        for (const SightProfile* profile : row) {
            if (profile == nullptr) continue;
            for (const ViewProfile* view : {&profile->primaryView, &profile->secondaryView}) {
                const float range = GetLastPointValue(view);
                // std::max would discard a NaN and keep the old reach. In RefreshCandidates a NaN
                // range makes the test d > range * range false, which admits the target, so the
                // search must not be narrowed here.
                if (std::isnan(range)) return kSightNoLimit;
                reach = std::max(reach, range);
            }
        }
    }
    return reach;
}

// Holds indices into the SightTargetList::Get array, not handles, so it has meaning just while
// that list keeps its order. RefreshCandidates fills and uses it within one pass.
struct NearTargets {
    uint32_t positions[SightTargetList::kCapacity];
    uint32_t count = 0;
};

bool IsNear(const NearTargets& near, const WorldEntity* target) {
    const EntityHandle* handles = SightTargetList::Get();
    for (uint32_t n = 0; n < near.count; ++n) {
        const WorldEntity* entity = handles[near.positions[n]].Resolve();
        if (entity != nullptr && Entity::GetVisibilityComponent(const_cast<WorldEntity*>(entity)) == target)
            return true;
    }
    return false;
}

// A target beyond every range is out of range, and one the owner knows of is reported lost as
// the refresh reports every target out of range; one it knows nothing of has nothing to lose.
void ReportKnownFarTargetsLost(const VariantSelector* selector, Character* owner, int32_t relation,
                               const NearTargets& near) {
    ActorKnowledge* knowledge = KnowledgeOf(owner);
    if (knowledge == nullptr) return;
    // Bounds the stack array; after 64 reports, further entries are passed over in this pass.
    constexpr uint32_t kMostReported = 64;
    EntityHandle reported[kMostReported];
    uint32_t count = 0;
    knowledge->VisitActiveEntries([&](const KnowledgeEntryBase* entry) {
        EntityHandle subject;
        entry->GetSubjectHandle(&subject);
        WorldEntity* target = subject.Resolve();
        if (target == nullptr || target == EntityOf(owner) || count == kMostReported) return true;
        const uint8_t flags = target->sight.sightFlags;
        if ((flags & SightState::kExcluded) != 0 || (flags & SightState::kPerceivable) == 0) return true;
        // Several entries may share a subject, so reported handles are remembered to send one loss
        // per subject. Near targets are left to the main loop of RefreshCandidates.
        if (std::find(reported, reported + count, subject) != reported + count || IsNear(near, target))
            return true;
        if (VariantSelector::SelectForTarget(selector, target, false) == nullptr) return true;
        // A far target of the other relation is left to that list's own refresh.
        if (VariantSelector::RelationOf(selector, target) != relation) return true;
        reported[count++] = subject;
        ReportLost(owner, target->GetHandle());
        return true;
    });
}

// The pointer leads into the list's array, where Compact may move another entry, so it must not be
// kept across a refresh.
CandidateEntry* FindIn(CandidateList* list, const EntityHandle& handle) {
    for (uint16_t i = 0; i < list->size; ++i) {
        if (list->entries[i].target == handle) return &list->entries[i];
    }
    return nullptr;
}

// A full list drops the target without notice. Slots of -1 mean no cache record yet, and flags of
// 0 let the new entry survive the Compact that ends a refresh.
void Append(CandidateList* list, const EntityHandle& target, const EntityHandle& linked) {
    if (list->size == CandidateList::kCapacity) return;
    list->entries[list->size++] = {target, linked, {-1, -1}, 0, 0};
}

void ReleaseSlots(CandidateEntry* entry) {
    ViewProfileCache* cache = GetViewProfileCache();
    for (int16_t& slot : entry->cacheSlots) {
        if (slot != -1 && cache != nullptr) ViewProfileCache::Release(cache, slot);
        slot = -1;
    }
}

void SetIfChanged(const VariantRecord** field, const VariantRecord* record) {
    if (*field != record) *field = record;
}

}  // namespace

// ---- profile choice ----

void VariantSelector::Reload(VariantSelector* selector) {
    const Character* owner = OwnerOf(selector);
    uint64_t ownerKey = 0;
    if (owner != nullptr) SightKeyOf(owner, &ownerKey);
    // The owner reloads each frame while others read its records: only a change is written.
    SetIfChanged(&selector->defaultRecord, FindVariantRecord(kDefaultSightKey));
    // A zero key means none: the pointer becomes null and FirstGrid moves on to the next grid.
    SetIfChanged(&selector->ownerRecord, ownerKey != 0 ? FindVariantRecord(ownerKey) : nullptr);
    SetIfChanged(&selector->keyRecord, selector->key != 0 ? FindVariantRecord(selector->key) : nullptr);
}

// An unknown key is still stored but gives false; keyRecord is then null, so the owner's or
// default grid serves. Key 0 clears the override and counts as success.
bool VariantSelector::SetKey(VariantSelector* selector, uint64_t key) {
    selector->key = key;
    Reload(selector);
    return key == 0 || selector->keyRecord != nullptr;
}

uint64_t* VariantSelector::GetKey(const VariantSelector* selector, uint64_t* out) {
    *out = selector->key != 0 ? selector->key : kDefaultSightKey;
    return out;
}

const SightProfile* VariantSelector::SelectFirst(const VariantSelector* selector, int32_t row,
                                                 int32_t column) {
    if (OwnerOf(selector) == nullptr) return nullptr;
    return VariantRecord::Get(FirstGrid(selector), row, column);
}

// Works in steps: the target gives the column, its state gives the row if useState is set, and a
// sight zone may raise both. outRow and outColumn receive the cell used, or 0 on an early failure.
const SightProfile* VariantSelector::SelectForTarget(const VariantSelector* selector, WorldEntity* target,
                                                     bool useState, int32_t* outRow, int32_t* outColumn) {
    if (outRow != nullptr) *outRow = 0;
    if (outColumn != nullptr) *outColumn = 0;
    const Character* owner = OwnerOf(selector);
    if (owner == nullptr) return nullptr;
    const VariantRecord* grid = FirstGrid(selector);
    if (grid == nullptr) return nullptr;
    if (target == nullptr) return VariantRecord::Get(grid, 0, 0);

    WorldEntity* actor = ActorOf(target);
    int32_t column = actor == nullptr ? 2 : actor->sight.columnValue;
    int32_t row = 0;
    // Without useState, or for an owner whose linked record is special, the row stays 0 unless the
    // zone test below raises it.
    if (useState && !LinkedRecordSpecial(owner)) {
        const AwarenessObject* awareness = Entity::GetAwarenessObject(target);
        const KnowledgeEntryBase* entry = NewestAbout(owner, target);
        // An active awareness with stateB set goes straight to cell (2, 2), skipping the zone
        // test, unless the newest knowledge of the target is confirmed. Missing knowledge counts
        // as unconfirmed.
        if (awareness != nullptr && awareness->activeCount > 0 && awareness->stateB != 0 &&
            !(entry != nullptr && entry->IsConfirmed())) {
            if (outRow != nullptr) *outRow = 2;
            if (outColumn != nullptr) *outColumn = 2;
            return VariantRecord::Get(grid, 2, 2);
        }
        row = StateRow(owner, const_cast<VariantSelector*>(selector), target);
    }
    Vec4 point;
    if (GetTargetPoint(target, EntityOf(owner), &point, 0, false)) {
        Transform view;
        QueryPositionOf(owner, &view);
        // The zone sets minimums, not values: cell (0, 0) becomes (2, 1), while (1, 2) becomes (2,
        // 2). It applies even when useState is false, so it also affects the ranges
        // RefreshCandidates uses.
        if (SightZoneQuery::TestSegment(view.position, point)) {
            row = std::max(row, 2);
            column = std::max(column, 1);
        }
    }
    if (outRow != nullptr) *outRow = row;
    if (outColumn != nullptr) *outColumn = column;
    return VariantRecord::Get(grid, row, column);
}

// Has no owner to ask, so it uses the default grid without zone or knowledge. A non-actor gets
// cell (0, 0) here, not column 2 as in SelectForTarget.
const SightProfile* VariantSelector::SelectDefaultForEntity(WorldEntity* entity, bool useState) {
    const VariantRecord* grid = FindVariantRecord(kDefaultSightKey);
    if (grid == nullptr) return nullptr;
    WorldEntity* actor = ActorOf(entity);
    if (actor == nullptr) return VariantRecord::Get(grid, 0, 0);
    const int32_t row = useState ? StateRow(nullptr, nullptr, entity) : 0;
    return VariantRecord::Get(grid, row, actor->sight.columnValue);
}

// Outputs stay untouched when the owner or profile is missing, so the caller must set them
// beforehand. Either output may be null, and its view is then not built.
void VariantSelector::TestPoint(VariantSelector* selector, WorldEntity* target, const SightProfile* profile,
                                const Vec4& sphere, bool* outPrimary, bool* outSecondary) {
    const Character* owner = OwnerOf(selector);
    if (owner == nullptr || profile == nullptr) return;
    const bool seesAll = HasSpecialTeamFlag(owner) || LinkedEntityOf(owner) != nullptr;
    const auto test = [&](int32_t view) {
        const ViewProfile* built = nullptr;
        ViewVolumeParams* params = nullptr;
        Transform eye;
        if (!BuildForTarget(selector, view, target, profile, &built, &params, &eye)) return false;
        return TestViewVolume(eye, sphere, built, params, false);
    };
    // A range-only primary view answers for the secondary one too, with no geometry tested.
    if (seesAll || profile->primaryView.rangeOnly != 0) {
        if (outPrimary != nullptr) *outPrimary = true;
        if (outSecondary != nullptr) *outSecondary = true;
        return;
    }
    if (outPrimary != nullptr) *outPrimary = profile->primaryEnabled != 0 && test(0);
    if (outSecondary != nullptr) *outSecondary = profile->secondaryView.rangeOnly != 0 || test(1);
}

void VariantSelector::TestQueryRecord(VariantSelector* selector, const SightQueryRecord* record,
                                      bool* outPrimary, bool* outSecondary) {
    // Tests just the first point of the set, as a sphere with its radius in the fourth component.
    // A target that no longer resolves leaves the outputs untouched.
    WorldEntity* target = record->target.Resolve();
    if (target == nullptr) return;
    const Vec4 sphere{record->set.points[0].x, record->set.points[0].y, record->set.points[0].z,
                      kSightTestRadius};
    TestPoint(selector, target, SelectForTarget(selector, target, true), sphere, outPrimary, outSecondary);
}

// ---- candidates ----

void VariantSelector::Construct(VariantSelector* selector, uint8_t disabled) {
    *selector = VariantSelector{};
    selector->disabled = disabled;
}

// Empties the lists by size alone, without releasing cache slots; ClearCandidates is the call that
// gives slots back. An owner that is no character still gives true, with key 0.
bool VariantSelector::Bind(VariantSelector* selector, WorldEntity* owner) {
    selector->owner = owner->GetHandle();
    selector->queryRecords = nullptr;
    for (CandidateList& list : selector->lists) list.size = list.cursor = 0;
    const Character* character = CastToCharacter(owner);
    selector->key = 0;
    if (character != nullptr) {
        // The tuning record's key wins; the type's sightKey is used if that is 0 or there is no
        // tuning record. The key must be settled before Reload looks it up.
        if (const TuningRecord* tuning = TuningRecordOf(character)) selector->key = tuning->variantKey;
        if (selector->key == 0)
            if (const CharacterTypeRecord* type = TypeRefOf(character)->typeRecord)
                selector->key = type->sightKey;
    }
    Reload(selector);
    return true;
}

void VariantSelector::ClearCandidates(VariantSelector* selector) {
    for (CandidateList& list : selector->lists) {
        list.cursor = 0;
        // Marking the entries stale lets Compact do the emptying, which also returns their cache
        // slots.
        for (uint16_t i = 0; i < list.size; ++i) list.entries[i].flags |= CandidateEntry::kStale;
        CandidateList::Compact(&list);
    }
}

void CandidateList::Compact(CandidateList* list) {
    // Runs from the end so that an entry moved into a gap has been checked already. With A stale,
    // B fresh and C stale, C is cut off first, then B takes A's place and size ends at 1. Order is
    // not kept.
    for (int32_t i = list->size - 1; i >= 0; --i) {
        CandidateEntry& entry = list->entries[i];
        if ((entry.flags & CandidateEntry::kStale) == 0) continue;
        // Must come before the overwrite, which would lose the slot numbers.
        ReleaseSlots(&entry);
        entry = list->entries[list->size - 1];
        --list->size;
    }
}

// Works by mark and sweep, so a target that still qualifies keeps its entry, with its level and
// cache slots. relation indexes the lists and must be kAllied or kHostile.
void VariantSelector::RefreshCandidates(VariantSelector* selector, int32_t relation) {
    Character* owner = OwnerOf(selector);
    if (owner == nullptr) return;
    CharacterComponentTable* table = ComponentTableOf(owner);
    const RangeLimiter* limiter =
        table != nullptr ? CharacterComponentTable::GetRangeLimiter(table) : nullptr;
    const bool capRange = limiter != nullptr && RangeLimiter::IsActive(limiter, 0);
    const bool suppressed = IsSightSuppressed(owner);
    Transform view;
    QueryPositionOf(owner, &view);

    CandidateList* list = &selector->lists[relation];
    list->cursor = 0;
    for (uint16_t i = 0; i < list->size; ++i) list->entries[i].flags |= CandidateEntry::kStale;

    // Only the targets within the farthest reach of any profile can pass the range test; the
    // rest are out of range for sure.
    const EntityHandle* handles = SightTargetList::Get();
    NearTargets near;
    near.count = SightTargetList::QueryNear(view.position, GridReach(FirstGrid(selector)) + kBodyPointLift,
                                            near.positions, SightTargetList::kCapacity);
    for (uint32_t n = 0; n < near.count && list->size < CandidateList::kCapacity; ++n) {
        WorldEntity* entity = handles[near.positions[n]].Resolve();
        if (entity == nullptr || entity == EntityOf(owner)) continue;
        // Flags, relation and handle come from the visibility component, which need not be the
        // listed entity itself.
        WorldEntity* target = Entity::GetVisibilityComponent(entity);
        const uint8_t flags = target->sight.sightFlags;
        if ((flags & SightState::kExcluded) != 0 || (flags & SightState::kPerceivable) == 0) continue;
        // The profile and the point only read the world: a target of the other list is passed
        // over before they are worked out.
        if (RelationOf(selector, target) != relation) continue;
        // State is left out, so the range test does not depend on the target's stateLevel or
        // stored sight level.
        const SightProfile* profile = SelectForTarget(selector, target, false);
        if (profile == nullptr) continue;
        float range =
            std::max(GetLastPointValue(&profile->primaryView), GetLastPointValue(&profile->secondaryView));
        // An active limiter can shorten the range to candidateRange but not lengthen it.
        if (capRange) range = std::min(profile->candidateRange, range);
        Vec4 point;
        const bool hasPoint = GetTargetPoint(target, EntityOf(owner), &point, 0, false);
        const float d = hasPoint ? DistanceSquared3(view.position, point) : kSightNoLimit;
        const EntityHandle handle = target->GetHandle();
        // Both sides are squared: at range 20, a target 21 away gives 441 against 400 and is lost.
        // A missing point or suppressed sight also counts as lost. An existing entry keeps its
        // stale mark and is removed at the end.
        if (!hasPoint || d > range * range || suppressed) {
            ReportLost(owner, handle);
            continue;
        }
        // A refused ally goes without a loss report.
        if (relation == kAllied && !AdmitsAlly(owner, target)) continue;
        if (CandidateEntry* entry = FindIn(list, handle)) {
            entry->flags &= static_cast<uint8_t>(~CandidateEntry::kStale);
        } else {
            Append(list, handle, EntityHandle{});
        }
    }
    ReportKnownFarTargetsLost(selector, owner, relation, near);

    const ControlledDevice* device = GetPlayerDeviceObject();
    // For a player-controllable owner, the active device joins whichever list is being refreshed,
    // without the range, flag and relation tests above. An existing entry keeps the linked handle
    // it was added with.
    if (IsCharacterPlayerControllable(owner) && device != nullptr && ControlledDevice::IsActive(device)) {
        const EntityHandle linked = device->hasLink != 0 ? device->operatorHandle : EntityHandle{};
        if (CandidateEntry* entry = FindIn(list, device->self)) {
            entry->flags &= static_cast<uint8_t>(~CandidateEntry::kStale);
        } else {
            Append(list, device->self, linked);
        }
    }
    CandidateList::Compact(list);
}

// Searches just the list for the current relation, so a target that changed sides is not found
// through its entry in the old list. kNeither is 2 and would index past the two lists, hence the
// early return.
CandidateEntry* VariantSelector::FindCandidate(VariantSelector* selector, const EntityHandle& target) {
    const WorldEntity* entity = target.Resolve();
    if (entity == nullptr) return nullptr;
    const int32_t relation = RelationOf(selector, entity);
    if (relation == kNeither) return nullptr;
    return FindIn(&selector->lists[relation], target);
}

int32_t VariantSelector::GetCandidateLevel(VariantSelector* selector, const EntityHandle& target) {
    const CandidateEntry* entry = FindCandidate(selector, target);
    return entry != nullptr ? entry->SightLevel() : 0;
}

// A device is judged by its operator's team: hostile or neither, never allied. For other targets
// alliance is tested first, so it wins over hostility. An owner that no longer resolves gives
// kNeither.
int32_t VariantSelector::RelationOf(const VariantSelector* selector, const WorldEntity* target) {
    const WorldEntity* owner = selector->owner.Resolve();
    if (owner == nullptr || target == nullptr) return kNeither;
    if (const ControlledDevice* device = Entity::AsControlledDevice(target)) {
        const WorldEntity* operatorEntity = device->hasLink != 0 ? device->operatorHandle.Resolve() : nullptr;
        if (operatorEntity == nullptr) return kNeither;
        return TeamRelations::Test(owner->team, operatorEntity->team) ? kHostile : kNeither;
    }
    if (TeamRelations::AreAllied(owner->team, target->team)) return kAllied;
    return TeamRelations::Test(owner->team, target->team) ? kHostile : kNeither;
}

// The entry stays in its list; the next BuildForTarget computes fresh parameters, which a held
// slot would prevent.
void VariantSelector::ReleaseCacheFor(VariantSelector* selector, const EntityHandle& target) {
    if (CandidateEntry* entry = FindCandidate(selector, target)) ReleaseSlots(entry);
}

bool VariantSelector::UsesPitchedProfiles(const VariantSelector* selector) {
    const WorldEntity* owner = selector->owner.Resolve();
    const Character* character =
        owner != nullptr ? CastToCharacter(const_cast<WorldEntity*>(owner)) : nullptr;
    return character == nullptr || RequiredEntryTypeOf(character) != kCharacterVariantEType;
}

bool VariantSelector::BuildForTarget(VariantSelector* selector, int32_t view, WorldEntity* target,
                                     const SightProfile* profile, const ViewProfile** outProfile,
                                     ViewVolumeParams** outParams, Transform* outEye) {
    ViewProfileCache* cache = GetViewProfileCache();
    Character* owner = OwnerOf(selector);
    if (cache == nullptr || owner == nullptr) return false;
    CandidateEntry* entry = FindCandidate(selector, target->GetHandle());
    // A target without an entry gets no slot, and Acquire then builds its volume in frame memory.
    int16_t* slot = entry != nullptr && (view == 0 || view == 1) ? &entry->cacheSlots[view] : nullptr;
    if (!ViewProfileCache::Acquire(cache, slot, EntityOf(owner), view, target, profile, outProfile,
                                   outParams))
        return false;
    // The eye is read on each successful call, so it can be newer than cached parameters.
    EyeTransformOf(owner, outEye);
    return true;
}

// Order matters: concealment holds even for an observer with the special team flag, while that
// flag lifts the hidden flag and both switches. A null on either side means not hidden.
bool IsHiddenFromSight(const WorldEntity* observer, const WorldEntity* target) {
    if (observer == nullptr || target == nullptr) return false;
    if (Entity::IsConcealed(target)) return true;
    const Character* character = CastToCharacter(const_cast<WorldEntity*>(observer));
    if (character != nullptr && HasSpecialTeamFlag(character)) return false;
    if ((target->sight.hiddenFlags & SightState::kHidden) != 0) return true;
    return Entity::IsOfPlayerClass(target) && (SightHidePlayerA != 0 || SightHidePlayerB != 0);
}
