/*
 * Prepares and runs the spawned objects that perform a chosen definition, and times delayed
 * responses. Construct fills the spawn parameters, derives a resource key from the owner's
 * participant and the definition's flags, and marks the parameters invalid if that key has no
 * resource. A performer answers named messages and hands them on to its presenter base, which
 * keeps the running and stopped bits that the participant reads to count play time. Static walks
 * over the service objects reach every performer at once. The response timer is separate: it is
 * created, started from a template and polled until its stamp is reached.
 */
#include "events/family_b_performer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "engine/core/random.h"
#include "engine/data/file_storage.h"
#include "engine/data/resources.h"
#include "engine/memory/memory.h"
#include "engine/world/messages.h"
#include "engine/world/relocate_pointer.h"
#include "engine/world/world_groups.h"
#include "entities/base/class_registry.h"
#include "events/event_service.h"
#include "events/family_b_entity.h"
#include "events/keyed_registries.h"
#include "events/participant_lookup.h"
#include "events/sorted_key_vector.h"

ClassDescriptor SpawnedPresenter::descriptor{};
ClassDescriptor FamilyBPerformer::descriptor{};

namespace {

// The constant exists so that the registration runs during static initialization.
const bool kPresenterRegistered = RegisterClass<SpawnedPresenter>(
    SpawnedPresenter::kClassKey, kRegisteredObjectType, 0x10000, &ClassFactoryOf<SpawnedPresenter>);
// Names the presenter's class key as its parent. Statics in one file initialize in order of
// definition, so this must stay below the presenter's registration.
const bool kPerformerRegistered =
    RegisterClass<FamilyBPerformer>(FamilyBPerformer::kClassKey, SpawnedPresenter::kClassKey,
                                    FamilyBPerformer::kRegistrationValue, &ClassFactoryOf<FamilyBPerformer>);

// The suffixes a performer's key takes, in this order, for each condition that holds.
struct Suffix {
    int32_t definitionBit;  // -1: not a definition flag
    const char* text;
};
// The order is part of the key: each text is hashed onto the previous result, so moving an entry
// would change the key of any definition with more than one of these flags.
constexpr Suffix kDefinitionSuffixes[] = {{40, "_40"}, {30, "_30"}, {41, "_41"},
                                          {42, "_42"}, {43, "_43"}, {44, "_44"}};
constexpr const char* kChoiceSuffix = "_choice";
constexpr const char* kParticipantSuffix = "_flagged";
// The unset position of the engine: a performer there is not placed.
constexpr float kUnsetCoordinate = -3.4028235e38f;
// A range whose bounds meet draws from this wide a step.
constexpr float kEmptyRangeStep = 0.001f;

// Exactly of the class, not of a class derived from it.
template <typename T>
bool IsExactly(const WorldEntity* entity) {
    return entity->typeRecord != nullptr && entity->typeRecord == ClassRecord<T>();
}

bool IsPerformer(const WorldEntity* entity) {
    return IsExactly<FamilyBPerformer>(entity);
}

}  // namespace

SpawnedPresenter::SpawnedPresenter() {
    // The base constructor runs first, so for a performer this value is replaced by the one its
    // own constructor writes.
    typeRecord = ClassRecord<SpawnedPresenter>();
    std::copy(std::begin(kDefaultCurve), std::end(kDefaultCurve), curveBefore);
    std::copy(std::begin(kDefaultCurve), std::end(kDefaultCurve), curveAfter);
    for (PresenterDefaults& record : defaultRecords) PresenterDefaults::Construct(&record);
}

void SpawnedPresenter::HandleMessage(NamedMessage* message) {
    if (message->id == kStopBlendMessage) {
        // Running is cleared and stopped set in one assignment, so no state with both bits comes
        // from here. Once running is gone, AccumulatePlayTime can no longer take this object as
        // newly started.
        stateWord = (stateWord & ~kRunning) | kStopped;
        stopBlendSeconds = EventArg::GetFloat(message->Arg(0), 0.0f);
        stopSender = message->sender;
    }
    RegisteredObject::HandleMessage(message);
}

// Any existing record passes; the argument has no influence here.
bool SpawnedPresenter::TestRecord(const PhaseRecord* record, int32_t) {
    return record != nullptr;
}

// Returns the same pointer on success and on failure, so callers have to look at kInvalid in
// spawnFlags before they use the result.
FamilyBPerformerParams* FamilyBPerformerParams::Construct(FamilyBPerformerParams* params,
                                                          const DefinitionRef& reference,
                                                          const EntityHandle& ownerHandle, int32_t index) {
    SpawnParams::ConstructWithOwner(&params->params, kClassKey, WorldGroup::ServiceObjects);
    SpawnParams::Init(&params->params, 0);
    params->params.duration = kDefaultSpawnDuration;
    // The inner parameters point back at the record that contains them, so it must not move while
    // they are in use.
    params->params.parameters.sourceRecord = params;
    params->params.spawnVariant = static_cast<uint32_t>(index);
    params->params.parameters.ownerRecord = nullptr;
    params->definitionRef = reference;
    params->sourceKey = 0;
    params->requestValues = nullptr;
    EventInstanceHandle::Copy(&params->instance, EventInstanceHandle::None);
    params->presentationKey = kDefaultPresentationKey;
    params->ownerHandle = ownerHandle;
    WorldEntity* owner = ownerHandle.Resolve();
    auto* participant = owner != nullptr ? static_cast<FamilyBEntity*>(owner->GetFamilyBEntity()) : nullptr;
    const ResponseDefinition* definition = reference.definition;
    // Without an active participant or a definition there is nothing to build a key from. The
    // early return leaves combinedKey unwritten, so it has no meaning on invalid parameters of
    // this kind.
    if (participant == nullptr || !participant->IsActive() || definition == nullptr) {
        params->spawnFlags |= kInvalid;
        return params;
    }
    uint64_t key = 0;
    participant->GetBaseKey(&key);
    // Builds the key as a chain from the participant's base key. A definition with flags 30 and 41
    // gives the base combined with "_30", and that result combined with "_41".
    for (const Suffix& suffix : kDefinitionSuffixes)
        if (definition->HasFlag(suffix.definitionBit)) key = HashCombine(key, suffix.text);
    if ((params->parameterFlags & 0x01) != 0) key = HashCombine(key, kChoiceSuffix);
    if ((participant->configFlags & FamilyBEntity::kSuffixFlag) != 0)
        key = HashCombine(key, kParticipantSuffix);
    params->combinedKey = key;
    // The engine takes the key only for a resource it knows; otherwise the parameters fail.
    if (!Resource::Exists(key)) params->spawnFlags |= kInvalid;
    return params;
}

// Gives back the instance handle taken in Construct; the other fields need no release.
void FamilyBPerformerParams::Destruct(FamilyBPerformerParams* params) {
    EventInstanceHandle::Release(&params->instance);
}

FamilyBPerformer::FamilyBPerformer() {
    typeRecord = ClassRecord<FamilyBPerformer>();
    EventInstanceHandle::Copy(&instance, EventInstanceHandle::None);
}

FamilyBPerformer::~FamilyBPerformer() {
    EventInstanceHandle::Release(&nextInstance);
    EventInstanceHandle::Release(&instance);
}

FamilyBPerformer* FamilyBPerformer::Create(void* existing) {
    return static_cast<FamilyBPerformer*>(FactoryCreate<FamilyBPerformer>(existing));
}

FamilyBPerformer* FamilyBPerformer::Cast(WorldEntity* object) {
    return CheckedCast<FamilyBPerformer>(object);
}

FamilyBPerformer* FamilyBPerformer::CastAny(void* object) {
    return CheckedCastAny<FamilyBPerformer>(object);
}

// Apart from the stop, each message also goes on to the presenter base after its case, so a result
// is filled in first.
void FamilyBPerformer::HandleMessage(NamedMessage* message) {
    switch (message->id) {
        case kStopMessage: {
            // The stop goes on as a stop with the blend time, from a sender that still exists.
            NamedMessage blend;
            blend.id = kStopBlendMessage;
            // A sender that is gone leaves the default handle in place, so stopSender does not end
            // up holding a dead one.
            if (message->sender.IsLive()) blend.sender = message->sender;
            blend.AddArg(TypedValue::MakeFloat(kStopBlendSeconds));
            // The base receives the new message instead of the original, and the return keeps the
            // original from being handled a second time.
            SpawnedPresenter::HandleMessage(&blend);
            return;
        }
        case kValueSourceMessage: {
            TypedValue value;
            EventArg::SetObject(&value, GetValueSource());
            message->result = value;
            break;
        }
        case kOwnerMessage:
            message->result = TypedValue::MakeHandle(owner);
            break;
        case kResetMessage:
            // NotifyAllReset sends this message, so the count grows by one for each such walk that
            // reaches the performer.
            ++resets;
            break;
        default:
            break;
    }
    SpawnedPresenter::HandleMessage(message);
}

// The suppress bit wins over the record: with it set, the test fails even if a record exists.
bool FamilyBPerformer::PassesRecordTest(int32_t argument) const {
    if ((stateWord & kEndSuppressed) != 0) return false;
    return TestRecord(GetRecord(), argument);
}

void FamilyBPerformer::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    MoveIfInside(source, delta, oldBegin, oldEnd);
    // The order matters. The items pointer is reached through values at its present address, so it
    // is corrected first, under the exclusive lock, and values itself moves after the lock is
    // released.
    if (values != nullptr && IsInsideBlock(values, oldBegin, oldEnd)) {
        values->lock.LockExclusive();
        MoveIfInside(values->vector.items, delta, oldBegin, oldEnd);
        values->lock.UnlockExclusive();
    }
    MoveIfInside(values, delta, oldBegin, oldEnd);
    RegisteredObject::Relocate(delta, oldBegin, oldEnd);
}

void FamilyBPerformer::Reset(uint64_t* out) {
    // Clears bits 0 to 2, and bit 3 is set further down; the upper four keep their state. A byte
    // of 0xF7 ends as 0xF8.
    stateFlags &= static_cast<uint8_t>(~0x07);
    handles[0] = handles[1] = EntityHandle{};
    owner = EntityHandle{};
    settings = nullptr;
    modeFlags = 0;
    source = nullptr;
    values = nullptr;
    extraFlags &= static_cast<uint8_t>(~0x01);
    name[0] = '\0';
    choice = {};
    // Service 11 runs in mode 1 unless it says otherwise; a missing service counts as mode 1.
    stateFlags |= 0x08;
    // Both handles may hold an instance by now, so they are assigned over, whereas the constructor
    // uses Copy on a fresh one.
    EventInstanceHandle::Assign(&instance, EventInstanceHandle::None);
    EventInstanceHandle::Assign(&nextInstance, EventInstanceHandle::None);
    // The caller must provide room for two 64-bit values.
    out[0] = 0;
    out[1] = 0;
}

// An explicit source takes precedence over the value vector. The result is untyped and is null if
// neither is set.
void* FamilyBPerformer::GetValueSource() const {
    return source != nullptr ? source : static_cast<void*>(values);
}

void FamilyBPerformer::RefreshSettings() {
    settings = KindIndex::Find(definitionRef.settingsKey);
}

// Writes the name, and adds the position if there is a meaningful one. A null buffer or a length
// of 0 or less writes nothing; a length of 1 leaves an empty string.
void FamilyBPerformer::DescribeForDebug(char* buffer, int32_t length) const {
    if (buffer == nullptr || length <= 0) return;
    const char* shown = definitionRef.detail != nullptr ? name : "";
    const Vec4& p = transform.position;
    // All three coordinates must hold the unset value; one real coordinate is enough for the
    // position to be printed.
    const bool unplaced = p.x == kUnsetCoordinate && p.y == kUnsetCoordinate && p.z == kUnsetCoordinate;
    if (unplaced || (stateWord & 0x1) != 0 || (definitionRef.flags & 0x1) != 0) {
        std::snprintf(buffer, static_cast<size_t>(length), "%s", shown);
    } else {
        std::snprintf(buffer, static_cast<size_t>(length), "%s (%.2f, %.2f, %.2f)", shown,
                      static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
    }
    buffer[length - 1] = '\0';
}

void FamilyBPerformer::ChooseResponseNow(WorldEntity* entity, bool forced) {
    // Without forced, types below 22 are turned away, and so is a definition with flag 22. Type 21
    // stops here and type 24 passes unless that flag is set; forced skips both tests.
    if (!forced) {
        if (definitionRef.type < 22) return;
        if (definitionRef.definition != nullptr && definitionRef.definition->HasFlag(22)) return;
    }
    // The restart goes to the participant of the entity passed in, which need not be this
    // performer's own owner.
    auto* participant = entity != nullptr ? static_cast<FamilyBEntity*>(entity->GetFamilyBEntity()) : nullptr;
    if (participant != nullptr) participant->OnRestart();
}

void* FamilyBPerformer::FindPeer(EntityHandle* outOwner) {
    // The owner's handle is written out before any return, so the caller gets it, or an empty one,
    // even when no peer is found.
    WorldEntity* ownerEntity = owner.ResolveAndTouch();
    *outOwner = ownerEntity != nullptr ? ownerEntity->GetHandle() : EntityHandle{};
    if (ownerEntity == nullptr) return nullptr;
    auto* participant = static_cast<FamilyBEntity*>(ownerEntity->GetFamilyBEntity());
    if (participant != nullptr) {
        // The participant's current selection is preferred if its name matches, which saves the
        // walk over all presenters.
        if (void* selection = participant->CurrentSelection();
            selection != nullptr &&
            std::strcmp(static_cast<const SpawnedPresenter*>(selection)->presenterName, GetName()) == 0)
            return selection;
    }
    struct Search {
        char name[128];
        void* found;
    } search{};
    std::snprintf(search.name, sizeof(search.name), "%s", GetName());
    ForEachInWorldList(
        nullptr, WorldGroup::Presenters,
        [](WorldEntity* entity, void* context) {
            auto* s = static_cast<Search*>(context);
            // The exact class is required, so a performer, though derived from the presenter, does
            // not count as a peer in this walk.
            if (!IsExactly<SpawnedPresenter>(entity)) return true;
            const auto* presenter = static_cast<SpawnedPresenter*>(entity);
            // A missing phase record counts as phase 0, which is not among the accepted phases 2,
            // 3 and 6.
            const uint8_t phase = presenter->phaseRecord != nullptr ? presenter->phaseRecord->phase : 0;
            if ((presenter->stateWord & kFound) == 0 || (phase != 2 && phase != 3 && phase != 6)) return true;
            if (std::strcmp(presenter->presenterName, s->name) != 0) return true;
            // Returning false ends the walk, so the first match in list order is the one returned.
            s->found = entity;
            return false;
        },
        &search, 0);
    return search.found;
}

void FamilyBPerformer::MarkAllReleasing() {
    ForEachInWorldList(
        nullptr, WorldGroup::ServiceObjects,
        [](WorldEntity* entity, void*) {
            if (!IsPerformer(entity)) return true;
            auto* performer = static_cast<FamilyBPerformer*>(entity);
            // Performers whose participant makes the choice are left alone; the rest are marked
            // and stay in the world.
            if ((performer->modeFlags & kParticipantChooses) == 0)
                performer->modeFlags |= kReleaseWithoutStop;
            return true;
        },
        nullptr, 0);
}

void FamilyBPerformer::NotifyAllReset() {
    ForEachInWorldList(
        nullptr, WorldGroup::ServiceObjects,
        [](WorldEntity* entity, void*) {
            if (!IsPerformer(entity)) return true;
            // The send needs a place for its reply, but nothing reads it afterwards.
            TypedValue reply;
            SendNamedMessage(&reply, entity->GetHandle(), kResetMessage, EntityHandle{});
            return true;
        },
        nullptr, 0);
}

int32_t FamilyBPerformer::CallAll() {
    int32_t called = 0;
    ForEachInWorldList(
        nullptr, WorldGroup::ServiceObjects,
        [](WorldEntity* entity, void* context) {
            // Tests with Cast instead of the exact class comparison used by the two walks above,
            // and counts just the objects that were updated.
            if (FamilyBPerformer* performer = Cast(entity)) {
                performer->FrameUpdate();
                ++*static_cast<int32_t*>(context);
            }
            return true;
        },
        &called, 0);
    return called;
}

bool FamilyBPerformer::SourceFileExists(uint64_t key, const ResponseDefinition* definition) {
    // A zero or listed key is answered with false before the storage is asked, so false does not
    // prove that the file is absent.
    if (key == 0 || IsKeyListed(key, definition != nullptr ? definition->flags : 0)) return false;
    const FileStorage* storage = FileStorage::Get();
    if (storage == nullptr) return false;
    const char* pack = GetEventServiceShared()->alternateContentSet != 0 ? "alternative" : "primary";
    char path[FileStorage::kMaxPathLength];
    // The key is written as 16 hex digits with leading zeros: key 0x1f in the primary set gives
    // "responses/primary/000000000000001f".
    std::snprintf(path, sizeof(path), "responses/%s/%016" PRIx64, pack, key);
    return storage->Exists(path);
}

float ResponseDelay(const ResponseTimerTemplate& pattern) {
    if (pattern.hasRange == 0) return pattern.fixedDelay;
    // A negative minimum is raised to 0, so a range of -1 to 3 draws between 0 and 3.
    const float lo = std::max(0.0f, pattern.minimum);
    float hi = pattern.maximum;
    // Also covers reversed bounds: a minimum of 5 with a maximum of 1 draws between 5 and 5.001,
    // so the minimum prevails.
    if (lo >= hi) hi = lo + kEmptyRangeStep;
    return lo + RandomFloat01() * (hi - lo);
}

// Starts with both the stamp and the continued mark at 0, the idle state that Poll ignores.
// Returns null if the allocation fails. The block has to go back through Destroy, which frees it
// with the same size.
ResponseTimer* ResponseTimer::Create(FamilyBPerformer* performer) {
    void* block = MemAlloc(sizeof(ResponseTimer));
    if (block == nullptr) return nullptr;
    return new (block) ResponseTimer{performer, 0, 0};
}

void ResponseTimer::Destroy(ResponseTimer* timer) {
    if (timer != nullptr) MemFree(timer, sizeof(ResponseTimer));
}

void ResponseTimer::Start(ResponseTimer* timer, const ResponseTimerTemplate& pattern, int64_t now) {
    const float delay = ResponseDelay(pattern);
    // A delay of zero completes the timer at once, without a stamp and without waiting for a Poll.
    if (delay == 0.0f) {
        timer->continued = 1;
        return;
    }
    // Stamps count 4294967296 ticks to the second, so a delay of 1.5 s adds 6442450944.
    timer->wakeStamp = now + static_cast<int64_t>(static_cast<double>(delay) * 4294967296.0);
}

// A stamp of 0 means that no wait is running. Reaching the stamp exactly is enough, and once
// continued is set further polls change nothing.
void ResponseTimer::Poll(ResponseTimer* timer, int64_t now) {
    if (timer->continued == 0 && timer->wakeStamp != 0 && now >= timer->wakeStamp) timer->continued = 1;
}
