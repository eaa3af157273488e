/*
 * Sends a character either toward the last known position of a subject it knows of, or toward a
 * spot between an item's owner and the one holding that item. CanActivate decides whether to
 * start, Activate picks one of two runner states, and each state pushes a single movement task and
 * lasts as long as that task runs. IsApproachAllowed is tested both before and during a run, so a
 * lost condition ends it. End stamps lastEnd, which spaces one run from the next.
 */
#include "behaviour/modules/behaviour_module16.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_control.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/actors/held_item.h"
#include "engine/data/named_ref.h"
#include "engine/motion/entity_placement.h"
#include "engine/players/player_index.h"
#include "engine/world/entity_queries.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/entries/record_group.h"
#include "options/local_player_team.h"
#include "tasks/held_tasks.h"

namespace {

using Module = BehaviourModule16;

// Squared distance without the w component; whatever it is compared with must be squared as well.
float DistanceSq(const Vec4& a, const Vec4& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

GameTime NowOf(const Character* character) {
    return Character::NowOfCharacter(character);
}

// Null without a behaviour state, and callers also allow for an empty reference, falling back to
// their default constants.
const ApproachSettings* SettingsOf(const Character* character) {
    if (character->behaviourState == nullptr) return nullptr;
    return static_cast<const ApproachSettings*>(
        NamedRef::Get(&character->behaviourState->approachSettingsRef));
}

// What the approach reads of a knowledge record: its newest stamp, its last position and its
// subject's velocity.
GameTime LatestStampOf(const KnowledgeEntryBase* record) {
    GameTime stamp;
    return *record->GetNewestStamp(&stamp);
}

Vec4 LastPositionOf(const KnowledgeEntryBase* record) {
    Vec4 position;
    return *record->GetReferencePosition(&position);
}

Vec4 VelocityOf(const KnowledgeEntryBase* record) {
    Vec4 velocity;
    return *record->GetMotion(&velocity);
}

// Whether the character can walk the reach to the record's position; only a full record knows.
bool IsReachable(const KnowledgeEntryBase* record, float reach) {
    const auto* full = dynamic_cast<const KnowledgeEntry*>(record);
    return full != nullptr && full->CanReach(reach);
}

// News waits to be passed on while the record's post is pending.
int32_t PendingCountOf(const KnowledgeEntryBase* record) {
    const auto* full = dynamic_cast<const KnowledgeEntry*>(record);
    return full != nullptr && full->IsPendingPost() ? 1 : 0;
}

bool IsInteractionTarget(const WorldEntity* entity) {
    // The class bit starts at 0, and while it is 0 no entity qualifies: HasItemToApproach then
    // fails, no record gets the stamp bias and the task's request id stays 0.
    return entity != nullptr && Module::targetClassBit != 0 && entity->typeRecord != nullptr &&
           entity->typeRecord->HasBit(Module::targetClassBit);
}

HeldItem* HeldItemOf(const WorldEntity* entity) {
    return entity != nullptr ? static_cast<HeldItem*>(entity->GetHeldItem()) : nullptr;
}

bool HasFlag(const HeldItem* item, uint64_t flag) {
    return item->definition != nullptr && (item->definition->flagWord & flag) != 0;
}

// The held item of t, owned by t, that t lets go of to a holder: flag bit 4 set, bit 21 clear.
HeldItem* OwnHeldItem(WorldEntity* t) {
    // A null t yields no item, so callers can pass the result of an actor cast straight in.
    HeldItem* item = HeldItemOf(t);
    if (item == nullptr || !HasFlag(item, Module::kHolderFlag) || HasFlag(item, Module::kExcludedFlag))
        return nullptr;
    return HeldItem::GetOwner(item) == t ? item : nullptr;
}

void StopAndRefresh(Character* character) {
    CharacterComponentTable* table = character->GetComponentTable();
    if (TableComponent* component = table != nullptr ? table->GetModuleComponent() : nullptr)
        component->Refresh();
    Entity::StopMove(character, Module::kDefaultBlendTime);
}

bool TaskRuns(const Character* character) {
    return ModuleSteps::IsRunning(ModuleSteps::CurrentTask(character));
}

// Approach to a known record after a reaction delay. Enter either acts at once or sets a time to
// wait for; Tick acts when that time has passed and from then on follows the task.
class ApproachRecordState : public RunnerState {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        StopAndRefresh(c);
        acted = 0;
        GameTime delay;
        Character::RandomDelayByLevel(c, &delay);
        // A delay at or below the threshold acts right here in Enter. If ApproachRecord then finds
        // nothing to do and pushes no task, the next Tick sees no running task of its making and
        // the state can end.
        if (delay <= kNeverThreshold) {
            waitUntil = NowOf(c);
            Module::ApproachRecord(c);
            acted = 1;
        } else {
            waitUntil = NowOf(c) + delay;
        }
    }
    bool Tick() override {
        Character* c = Owner();
        if (acted != 0) {
            // After acting, the state lives exactly as long as the current task runs.
            goOn = TaskRuns(c);
        } else if (waitUntil < NowOf(c)) {
            // Knowledge may have gone during the wait, so it is checked again. The record found is
            // only a go-ahead; ApproachRecord chooses its own, which can be a different one.
            goOn = Module::FindApproachRecord(c) != nullptr;
            if (goOn) {
                Module::ApproachRecord(c);
                acted = 1;
            }
        }
        return goOn;
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    bool IsIdle() const override { return goOn; }

    GameTime waitUntil = 0;
    uint8_t acted = 0;

private:
    Character* Owner() const { return static_cast<Module*>(owner)->owner; }
    bool goOn = true;
};

// Has no reaction delay: the task is pushed on entry, and Tick merely follows it. An approach that
// pushes nothing ends on the first Tick unless another task is running.
class ApproachItemHolderState : public RunnerState {
public:
    void Enter(const void* /*argument*/) override {
        StopAndRefresh(Owner());
        Module::ApproachItemHolder(Owner());
    }
    bool Tick() override {
        goOn = TaskRuns(Owner());
        return goOn;
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    bool IsIdle() const override { return goOn; }

private:
    Character* Owner() const { return static_cast<Module*>(owner)->owner; }
    bool goOn = true;
};

}  // namespace

uint32_t BehaviourModule16::targetClassBit = 0;

const StateDescriptor BehaviourModule16::kApproachRecordState =
    MakeStateDescriptor<ApproachRecordState>("BehaviourModule16::ApproachRecord");
const StateDescriptor BehaviourModule16::kApproachItemHolderState =
    MakeStateDescriptor<ApproachItemHolderState>("BehaviourModule16::ApproachItemHolder");

size_t BehaviourModule16::GetLargestStateSize() const {
    // Covers both states of this module; a further state has to join the maximum, or the reported
    // size could be too small for it.
    return std::max(sizeof(ApproachRecordState), sizeof(ApproachItemHolderState));
}

void BehaviourModule16::EnterApproachRecord(BehaviourModule16* module) {
    StateRunner::SwitchTo(&module->runner, &kApproachRecordState);
}

void BehaviourModule16::EnterApproachItemHolder(BehaviourModule16* module) {
    StateRunner::SwitchTo(&module->runner, &kApproachItemHolderState);
}

// The primary record wins without a validity check. Otherwise player characters are tried in index
// order and the first with a valid record is taken, even if a later player's record is newer.
KnowledgeEntryBase* BehaviourModule16::FindApproachRecord(const Character* character) {
    if (KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(character)) return primary;
    if (character->knowledge == nullptr) return nullptr;
    AppState* app = AppState::Get();
    for (int32_t i = 0; app != nullptr && i < app->GetPlayerCount(0); ++i) {
        const WorldEntity* player = GetPlayerCharacterByIndex(i, 0);
        if (player == nullptr) continue;
        KnowledgeEntryBase* record =
            ActorKnowledge::FindNewestByHandle(character->knowledge, player->GetHandle());
        if (record != nullptr && record->IsValid()) return record;
    }
    return nullptr;
}

// Refusals come first, and the carried item is looked at last.
bool BehaviourModule16::IsApproachAllowed(Character* character) const {
    if (character->interactionModeWord == 1) return false;
    const ApproachSettings* settings = SettingsOf(character);
    const float retry = settings != nullptr ? settings->retrySeconds : kRetryDefault;
    // lastEnd changes only in End, so during a run it still holds the end of the previous one and
    // the wait that was met at the start stays met. With a retry of 20 s and a run that ended at
    // 100 s, a start at 119 s is refused and one at 120 s is allowed.
    if (NowOf(character) - lastEnd < SecondsToTime(retry)) return false;
    if (Entity::IsSuppressed(character) || character->IsDisabled()) return false;
    const KnowledgeEntryBase* record = FindApproachRecord(character);
    // Records of kind 1 and 8 are refused here, although ApproachRecord may later pick a record
    // other than this one.
    if (record == nullptr || record->Kind == 1 || record->Kind == 8) return false;
    CharacterComponentTable* table = character->GetComponentTable();
    const TableComponent* component = table != nullptr ? table->GetModuleComponent() : nullptr;
    if (component != nullptr && component->IsBusyForModules()) return false;
    if (character->GetCarriedItem() == nullptr) return true;
    // Carrying something, the character still goes for a subject whose own item another holds.
    WorldEntity* subject = Entity::AsActor(record->GetSubjectEntity());
    const HeldItem* item = OwnHeldItem(subject);
    const WorldEntity* holder = item != nullptr ? HeldItem::GetHolder(item) : nullptr;
    // No item or no holder refuses, and so does the character itself being the holder.
    return holder != nullptr && holder != character;
}

// Tells whether the tracked entity's own item is in someone else's hands and worth going for. Both
// CanActivate and Activate ask, the first to admit the run and the second to pick the state.
bool BehaviourModule16::HasItemToApproach(Character* character) {
    WorldEntity* t = Entity::AsActor(character->GetFallbackTrackedEntity());
    if (!IsInteractionTarget(t) || character->GetCurrentTarget() != nullptr) return false;
    const HeldItem* item = OwnHeldItem(t);
    if (item == nullptr) return false;
    const WorldEntity* holder = HeldItem::GetHolder(item);
    if (holder == nullptr || holder == character) return false;
    const ItemUseRecord* use = HeldItem::GetUseRecord(item, t);
    if (use == nullptr) return false;
    const float first = use->first, second = use->second;
    // For a non-zero first, the product reduces to second times the use factor: first 30, second
    // 15 and factor 0.5 give 0.5 * 15 = 7.5. A result equal to the limit still passes.
    if ((second / first) * (first * HeldItem::GetUseFactor(use)) > kUseShareMax) return false;

    const HeldItem* own = HeldItemOf(character);
    if (own != nullptr) {
        const ItemCategoryRecord* kind =
            own->definition != nullptr ? own->definition->categoryRecord : nullptr;
        // When t in turn holds the character's own item, distance does not matter, unless that
        // item is of the excluded kind or carries the shared flag. An item without a category
        // record counts as not excluded.
        if ((kind == nullptr || kind->kind != kExcludedKind) && HeldItem::GetHolder(own) == t &&
            !HasFlag(own, kSharedFlag))
            return true;
    }
    const Vec4& p = character->transform.position;
    // Being near either of the two is enough, and a distance exactly on the limit counts as near.
    return DistanceSq(t->transform.position, p) <= kNearSq ||
           DistanceSq(holder->transform.position, p) <= kNearSq;
}

bool BehaviourModule16::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    if (!IsApproachAllowed(character)) return false;
    const CharacterVariantE* variant = CharacterVariantE::CastAny(character);
    if (variant != nullptr && CharacterVariantE::IsWithinTimedWindow(variant)) return false;
    // An item to go for settles it; the knowledge checks below apply to the record approach only.
    if (HasItemToApproach(character)) return true;
    uint8_t playerTeam = 0;
    GetLocalPlayerTeam(&playerTeam);
    const WorldEntity* player = GetPlayerCharacter();
    if (player != nullptr && character->knowledge != nullptr &&
        TeamRelations::Test(TeamRelations::GetTable(), character->team, playerTeam)) {
        const KnowledgeEntryBase* known =
            ActorKnowledge::FindNewestByHandle(character->knowledge, player->GetHandle());
        // With the team relation met, a valid record of the local player whose group index is -1
        // blocks activation. ChooseStalestRecord passes over records with that same index.
        if (known != nullptr && known->IsValid() && GetRecordGroupIndex(known) == -1) return false;
    }
    if (character->knowledge == nullptr) return false;
    PointerList64 list{};
    character->knowledge->QueryRecords(&list);
    // Having records is not enough; the list must also contain an uncovered kind.
    return PointerList64::HasUncoveredKind(&list);
}

bool BehaviourModule16::Update(Character* character) {
    if (stopRequested != 0 || !IsApproachAllowed(character)) return false;
    return IsIdle(this);
}

// Prepares the character, then picks the state. The stop request is cleared before the state
// starts, since Update would otherwise return false on it straight away.
void BehaviourModule16::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    Character::ResetControllerSlot(character, kControllerSlot);
    stopRequested = 0;
    if (HeldItem* carried = character->GetCarriedItem())
        HeldItem::Release(carried, character, 2, kReleaseReason, "approach: carried item let go");
    if (character->interactionModeWord != 1) SetPostureMode(character, 2, -1);
    // Asked anew because CanActivate hands over no choice, its out value being 0. The carried item
    // has been released by now, so the answer reflects the situation after that.
    if (HasItemToApproach(character)) {
        EnterApproachItemHolder(this);
    } else {
        EnterApproachRecord(this);
    }
}

void BehaviourModule16::End(Character* character) {
    // Starts the retry wait that IsApproachAllowed measures.
    lastEnd = NowOf(character);
}

uint64_t BehaviourModule16::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Takes effect at the next Update, which returns false on it; Activate clears it.
    stopRequested = 1;
    return 0;
}

// Picks the record with the oldest newest-stamp, so the subject not heard of for longest is
// visited first. Returns null without knowledge or when all records have group index -1.
KnowledgeEntryBase* BehaviourModule16::ChooseStalestRecord(const Character* character) {
    if (character->knowledge == nullptr) return nullptr;
    PointerList64 list{};
    character->knowledge->QueryRecords(&list);
    KnowledgeEntryBase* best = nullptr;
    GameTime bestStamp = kNeverTime;
    for (int32_t i = 0; i < PointerList64::Count(&list); ++i) {
        auto* record = static_cast<KnowledgeEntryBase*>(PointerList64::At(&list, i));
        if (GetRecordGroupIndex(record) == -1) continue;
        GameTime stamp = LatestStampOf(record);
        // Making the stamp look older favours these subjects: with a bias of 30, a stamp of 100
        // counts as 70 and beats a plain 80.
        if (IsInteractionTarget(record->GetSubjectEntity())) stamp -= kTargetStampBias;
        // On equal stamps the later record in the list wins: stamps 100, 80, 80 give the third.
        // The null test makes the first candidate win whatever bestStamp starts as.
        if (best == nullptr || bestStamp >= stamp) {
            best = record;
            bestStamp = stamp;
        }
    }
    return best;
}

void BehaviourModule16::ApproachRecord(Character* character) {
    KnowledgeEntryBase* best = ChooseStalestRecord(character);
    if (best == nullptr || character->IsDisabled()) return;
    // For a subject out of sight the pointer stays null: the task then gets request id 0 and the
    // controller an empty handle, and the character heads for the last known position alone.
    WorldEntity* subject = best->IsVisible() ? Entity::AsActor(best->GetSubjectEntity()) : nullptr;
    const Vec4 goal = LastPositionOf(best);

    const ApproachSettings* settings = SettingsOf(character);
    const float direct = settings != nullptr ? settings->directDistance : kApproachDirectDefault;
    const float reach = settings != nullptr ? settings->reachDistance : std::sqrt(kApproachReachSqDefault);
    // The default is kept as a square, and the root above is taken only because the reachability
    // test needs a plain length.
    const float reachSq = settings != nullptr ? reach * reach : kApproachReachSqDefault;
    const float distanceSq = DistanceSq(character->transform.position, goal);
    // Mode 4 applies within the direct distance, or within reach if the record confirms it can be
    // reached; otherwise mode 2. With direct 5 and reach 20, a distance of 4 gives 4 without the
    // reach test, 15 gives 4 only when reachable, and 30 gives 2.
    int32_t approachMode =
        direct * direct > distanceSq || (reachSq > distanceSq && IsReachable(best, reach)) ? 4 : 2;

    TaskFC99Params params;
    TaskFC99Params::Init(&params);
    Character::ApplyClassOffset(character, &params.target, goal);
    params.requestId = IsInteractionTarget(subject) ? subject->scriptId : 0;
    params.options |= kTaskFlagSet;
    const Vec4 velocity = VelocityOf(best);
    // Running needs both a subject moving faster than the speed limit and a goal closer than the
    // run distance. Measuring the velocity from a zero vector yields its squared speed.
    const bool run = DistanceSq(velocity, Vec4{}) > kSubjectMovingSpeed * kSubjectMovingSpeed &&
                     distanceSq < kRunDistance * kRunDistance;
    params.options =
        static_cast<uint8_t>(run ? params.options | kTaskFlagRun : params.options & ~kTaskFlagRun);

    const CharacterVariantC* variant = CharacterVariantC::CastAny(character);
    const WorldEntity* linked = variant != nullptr ? variant->boundCharacter.Resolve() : nullptr;
    // Overrides the mode chosen by distance. Since subject is null when out of sight, the bound
    // character must be visible for this to apply.
    if (linked != nullptr && linked == subject && linked->engineState == 3) approachMode = 0x1002;
    params.actionKind = approachMode;
    params.requestValue = 2;

    // The controller's parameters: the goal, then the subject's handle.
    ControllerRequest request;
    request.hasParams = 1;
    request.type = kApproachController;
    EntityHandle subjectHandle;
    if (subject != nullptr) subjectHandle = subject->GetHandle();
    static_assert(sizeof goal + sizeof subjectHandle <= sizeof request.params);
    std::memcpy(request.params, &goal, sizeof goal);
    // The handle follows directly after the goal, so the controller must read the two in this
    // order and at these offsets.
    std::memcpy(request.params + sizeof goal, &subjectHandle, sizeof subjectHandle);
    ModuleSteps::ActivateSlotOne(character, request, kDefaultBlendTime);
    ModuleSteps::PushTask(character, TaskFC99Params::kTypeId, params);

    if (PendingCountOf(best) >= 1) {
        EntityHandle about;
        // Uses the handle stored in the record and not the subject pointer, so the message also
        // goes out for a subject that is out of sight.
        best->GetSubjectHandle(&about);
        TypedValue out;
        SendNamedMessage(&out, about, kNewsMessage, character->GetHandle());
    }
}

// Projects the point onto the line from owner to holder and clamps it to the stretch between them.
// With owner at x 0, holder at x 10 and the point at (4, 3, 0), e is 100 and along is 40 / 100 =
// 0.4, giving (4, 0, 0). A point at x -5 gives -0.5, clamped to 0, which is the owner's position.
Vec4 BehaviourModule16::NearestOnSegment(const Vec4& point, const Vec4& owner, const Vec4& holder) {
    const Vec4 c{holder.x - owner.x, holder.y - owner.y, holder.z - owner.z, 0.0f};
    const float e = c.x * c.x + c.y * c.y + c.z * c.z;
    // Owner and holder standing almost together would make the division below blow up, so the
    // owner's position stands for both.
    if (e < kMinSegmentSq) return owner;
    const float along =
        ((point.x - owner.x) * c.x + (point.y - owner.y) * c.y + (point.z - owner.z) * c.z) / e;
    const float s = std::clamp(along, 0.0f, kUnit);
    return Vec4{owner.x + s * c.x, owner.y + s * c.y, owner.z + s * c.z, owner.w};
}

// Aims for the closest spot between owner and holder instead of at either of them. The item and
// its holder are looked up again, and each early return leaves without pushing a task.
void BehaviourModule16::ApproachItemHolder(Character* character) {
    WorldEntity* t = Entity::AsActor(Character::GetTrackedEntity(character));
    const HeldItem* item = HeldItemOf(t);
    if (item == nullptr || HeldItem::GetOwner(item) != t || !HasFlag(item, kHolderFlag)) return;
    const WorldEntity* holder = HeldItem::GetHolder(item);
    if (holder == nullptr) return;
    TaskFC99Params params;
    TaskFC99Params::Init(&params);
    const Vec4 point =
        NearestOnSegment(character->transform.position, t->transform.position, holder->transform.position);
    Character::ApplyClassOffset(character, &params.target, point);
    params.options |= kTaskFlagSet;
    params.actionKind = 8;
    params.requestValue = 2;
    ModuleSteps::PushTask(character, TaskFC99Params::kTypeId, params);
}

// Filed under its slot, so a character whose type lists slot 16 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule16>(16);
