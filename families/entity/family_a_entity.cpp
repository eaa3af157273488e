/*
 * Builds and tears down a family-A entity, admits it to the world, and answers small questions
 * about its queue, suspension, classification and states. Activate takes a registry slot that
 * Remove hands back, while ValidatePlacement can turn the entity down with a positive result code.
 * Settings come from the record behind Definition, which may be null, so its callers here choose a
 * fallback for that case. Classification is a cached bit: RefreshClassificationFlag writes it and
 * the two getters read it without asking again.
 */
#include "families/entity/family_a_entity.h"
#include "engine/world/entity_now.h"

#include "engine/actors/component_requests.h"
#include "engine/animation/playback_object.h"
#include "engine/core/log.h"
#include "engine/memory/memory.h"
#include "engine/render/proxy_set.h"
#include "engine/world/placement_table.h"
#include "entities/base/class_registry.h"
#include "families/entity/family_a_attachment.h"
#include "families/entity/family_a_components.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_idle_time.h"
#include "families/entity/family_a_interceptor.h"
#include "families/entity/family_a_math.h"
#include "families/entity/family_a_object.h"
#include "families/entity/family_a_registry.h"
#include "families/entity/family_b_companion.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/script/family_a_follower.h"
#include "navigation/inventory.h"
#include "navigation/tuning_record.h"
#include "options/frame_state.h"
#include "options/game_clock.h"

ClassDescriptor FamilyAEntity::descriptor{};

namespace {

const bool kFamilyAEntityRegistered =
    RegisterClass<FamilyAEntity>(0xddf143a527f8853e, kWorldEntityTypeHash, 0, &ClassFactoryOf<FamilyAEntity>);
// The literal above and kTypeHash must stay equal; changing one alone breaks the build here
// instead of registering the class under a key that its own constant does not match.
static_assert(FamilyAEntity::kTypeHash == 0xddf143a527f8853e);

constexpr uint64_t kAnimationComponent = 0x9a7ce19baa54c278;
constexpr uint64_t kAnimationNames[2] = {0x509903bb65ac341e, 0x9efb3d2a17a23eeb};
constexpr uint64_t kOptionalComponent = 0xafc72554d0f6393d;
constexpr uint64_t kOptionalComponentLink = 0x8f18a8e1bc204ce3;
constexpr uint64_t kExtraObjectComponent = 0x61ca0ab95393e89;
constexpr uint64_t kOptionalParameter = 0x81b46a69304ee2c9;
constexpr uint64_t kOptionalAnimEntry = 0xf9817fff570a64a4;
constexpr uint64_t kDeclaredTuningId = 0x28874edbe610815;
constexpr int32_t kInterceptorRequestSlot = 54;
constexpr uint64_t kClassifiedName = 0x1ba65229592c08d9;
constexpr uint64_t kUnclassifiedName = 0xebada5168620c5fe;
constexpr uint32_t kPlacementCheckedFlag = 0x10000;
constexpr int32_t kPlacementRefused = 0xcf10005;
constexpr int32_t kCommandKindBits = 32;

// Starts from a value-initialised request, so fields that are not passed hold their initial
// values. DeclareComponents fills in names and options on the returned copy before adding it.
ComponentRequest MakeRequest(uint64_t key, int32_t kind, int32_t type, int32_t first = 0,
                             int32_t second = 0) {
    ComponentRequest request{};
    request.key = key;
    request.kind = kind;
    request.type = type;
    request.first = first;
    request.second = second;
    return request;
}

}  // namespace

FamilyAEntity::FamilyAEntity() {
    typeRecord = ClassRecord<FamilyAEntity>();
    // The queue points into this object's own commandStorage, so a bytewise copy of an entity
    // would still push and pop the records of the source.
    commandQueue = FamilyACommandQueue{0, 0, 0, commandStorage, kQueueCapacity};
    for (FamilyACommand& command : commandStorage) FamilyACommand::Init(&command);
    FamilyAStateRecord::Reset(&stateRecord, FamilyAStateRecord::kDefaultChannel);
    timerEnd = kIdleTimerValue;
}

// The destructor is the end of ownership for the raw pointers below. Those released through a
// function rather than plain delete are tested first, because delete accepts null by itself but
// the functions are not called with it.
FamilyAEntity::~FamilyAEntity() {
    delete companion;
    delete attachment;
    delete follower;
    delete messageInterceptor;
    messageInterceptor = nullptr;
    if (motionController != nullptr) {
        // Shutdown and Destroy both work on the live controller, so they must come before the
        // delete.
        FamilyAMotionController::Shutdown(motionController);
        StateRunner::Destroy(motionController);
        delete motionController;
        motionController = nullptr;
    }
    if (inventory != nullptr) Inventory::Release(inventory);
    if (player != nullptr) {
        PlaybackObject::Release(player);
        // The player is given back as raw memory with its size, so Release has to run first;
        // MemFree gets only an address and a byte count.
        MemFree(player, sizeof(PlaybackObject));
    }
}

bool FamilyAEntity::IsRecentlyClaimed(const FamilyAEntity* entity) {
    // Times are 32.32 fixed point, so the upper half, 0x28, is 40 whole seconds. A claim 10
    // seconds old passes, one 41 seconds old does not, and one 2 seconds ahead gives a negative
    // difference and passes.
    constexpr int64_t kClaimWindow = 0x2800004000;
    const int64_t now = NowOf(entity);
    // Wrapping subtraction: a claim far in the past never overflows into a recent one.
    const auto since =
        static_cast<int64_t>(static_cast<uint64_t>(now) - static_cast<uint64_t>(entity->claimedTime));
    return since < kClaimWindow;
}

const TypeRecord* FamilyAEntity::StaticType() {
    return ClassRecord<FamilyAEntity>();
}

FamilyAEntity* FamilyAEntity::Cast(WorldEntity* entity) {
    return CheckedCast<FamilyAEntity>(entity);
}

FamilyAEntity* FamilyAEntity::CastAny(void* entity) {
    return CheckedCastAny<FamilyAEntity>(entity);
}

int32_t FamilyAEntity::GetClassificationFlag(const FamilyAEntity* entity) {
    return (entity->flagsD & kClassified) != 0 ? 1 : 0;
}

void FamilyAEntity::RefreshClassificationFlag() {
    const uint8_t answer = Classify(this) ? kClassified : 0;
    // The old answer is masked out before the new one goes in, and the taken bit is set for either
    // answer, which tells a "no" from "not asked yet". With flagsD at 0x09, a negative answer
    // leaves 0x03.
    flagsD = static_cast<uint8_t>((flagsD & ~kClassified) | answer | kClassificationTaken);
}

// Until the first refresh the cached bit is clear, so the unclassified name is returned.
uint64_t* FamilyAEntity::GetClassificationName(uint64_t* out) const {
    *out = (flagsD & kClassified) != 0 ? kClassifiedName : kUnclassifiedName;
    return out;
}

void FamilyAEntity::ClearCommandQueue(FamilyAEntity* entity) {
    entity->commandQueue.head = 0;
    entity->commandQueue.tail = 0;
    entity->commandQueue.count = 0;
}

void FamilyAEntity::ForwardPendingTarget(FamilyAEntity* entity, const FamilyAPendingTarget& target) {
    if (entity->motionController != nullptr)
        FamilyAMotionController::PushPendingTarget(entity->motionController, target);
}

const FamilyACommand* FamilyAEntity::FindQueuedCommand(const FamilyAEntity* entity, uint32_t kindMask) {
    const FamilyACommandQueue& queue = entity->commandQueue;
    if (queue.count <= 0 || queue.head < 0) return nullptr;
    for (int32_t i = 0; i < queue.count; ++i) {
        // Positions run on from head and wrap at the capacity: head 6 with count 4 and capacity 8
        // visits 6, 7, 0 and 1.
        const FamilyACommand& command = queue.items[FamilyAMath::Wrap(queue.head + i, queue.capacity)];
        if (!IsCommandLive(entity, command)) return nullptr;
        // Shifting a 32-bit value by 32 or more is undefined, so the kind is brought into range
        // first. Kind 7 tests mask bit 0x80.
        const uint32_t bit = uint32_t{1} << FamilyAMath::Wrap(command.kind, kCommandKindBits);
        if ((kindMask & bit) != 0) return &command;
    }
    return nullptr;
}

bool FamilyAEntity::IsSuspended(const FamilyAEntity* entity, bool frameTest) {
    if (entity->motionMode == FamilyACommand::kSuspend) return true;
    // The search ends at the first record that is not live, so a suspend command queued behind
    // such a record does not count yet.
    if (FindQueuedCommand(entity, uint32_t{1} << FamilyACommand::kSuspend) != nullptr) return true;
    return frameTest && GetFrameCounter() == entity->suspendFrame;
}

bool FamilyAEntity::IsInStateA(const FamilyAEntity* entity) {
    const FamilyAMotionController* controller = entity->motionController;
    return controller != nullptr && FamilyAMotionController::GetUseObject(controller) != nullptr &&
           FamilyAMotionController::IsInUseState(controller);
}

bool FamilyAEntity::IsInStateB(const FamilyAEntity* entity) {
    const FamilyAMotionController* controller = entity->motionController;
    // QueryTestB answers null in this class, so the result stays false until a derived class
    // overrides it.
    return controller != nullptr && entity->QueryTestB() != nullptr &&
           FamilyAMotionController::IsAttached(controller);
}

bool FamilyAEntity::CanMove() const {
    const FamilyADefinition* definition = Definition();
    // Without a definition the entity may move; only a definition that disables movement stops it.
    return definition == nullptr || definition->movementDisabled == 0;
}

void FamilyAEntity::ClearRouteState() {
    routeWord = 0;
    stateFlags &= ~kRouteStateFlag;
}

bool FamilyAEntity::IsBaseFlagSet() const {
    return (baseFlagByte & 1u) != 0;
}

void FamilyAEntity::DeclareComponents(ComponentRequestList* requests) {
    // The later of the two operations is asked first.
    const int32_t later = GetAnimationValueB();
    // Keep both values in locals: C++ does not fix the order in which arguments are evaluated, so
    // calling the getters inside MakeRequest would lose the order.
    const int32_t earlier = GetAnimationValueA();
    ComponentRequest animation = MakeRequest(kAnimationComponent, 1, 14, earlier, later);
    animation.names[0] = kAnimationNames[0];
    animation.names[1] = kAnimationNames[1];
    animation.nameCount = 2;
    animation.options[0] = 1;
    animation.options[1] = 1;
    animation.options[2] = 2;
    ComponentRequestList::Add(requests, animation);
    if (messageInterceptor != nullptr) messageInterceptor->AddRequests(requests, kInterceptorRequestSlot);

    const FamilyADefinition* definition = Definition();
    // Setting A wins when both are set, so kOptionalComponent is requested at most once per call.
    // A asks with values 1 and 2 and also brings the link request further down; B asks with 2 and
    // 0 and is the one that raises kOptionalComponentRequested.
    const bool componentA = definition != nullptr && definition->optionalComponentA != 0;
    if (componentA) {
        ComponentRequest request = MakeRequest(kOptionalComponent, 1, 6, 1, 2);
        request.options[2] = 2;
        ComponentRequestList::Add(requests, request);
    } else if (definition != nullptr && definition->optionalComponentB != 0) {
        ComponentRequestList::Add(requests, MakeRequest(kOptionalComponent, 1, 6, 2));
        flagsC |= kOptionalComponentRequested;
    }
    if (componentA) ComponentRequestList::Add(requests, MakeRequest(kOptionalComponentLink, 2, 12));
    if (extraObject != 0) ComponentRequestList::Add(requests, MakeRequest(kExtraObjectComponent, 2, 13));
    // The flag holds back just the two requests in this block; those above are made regardless of
    // it.
    if ((flagsA & kNoOptionalRequests) == 0 && definition != nullptr) {
        if (definition->optionalParameter != 0) {
            ComponentRequestList::Add(requests, MakeRequest(kOptionalParameter, 1, 5, 2));
            flagsC |= kOptionalParameterRequested;
        }
        if (definition->optionalAnimEntry != 0)
            ComponentRequestList::Add(requests, MakeRequest(kOptionalAnimEntry, 1, 15));
    }
    if (spawnTuning != nullptr) spawnTuning->tuningId = kDeclaredTuningId;
    // The entity's own id is overwritten even when there is no spawn tuning record to update.
    tuningId = kDeclaredTuningId;
}

void FamilyAEntity::ValidatePlacement(SpawnResult* out, uint32_t* flags) {
    FamilyAEntityBase::ValidatePlacement(out, flags);
    // A positive code from the base is a refusal and stands as it is, with no flag added here.
    // Zero or a negative code goes on to the family's own check, which then overwrites the result.
    if (out->code > 0) return;
    *flags |= kPlacementCheckedFlag;
    const FamilyADefinition* definition = Definition();
    // The table sees the flags with the checked bit already in them. Without a definition, or with
    // an exempt one, it is not consulted and placement succeeds.
    if (definition != nullptr && definition->placementExempt == 0 && PlacementTable::Rejects(*flags)) {
        Report();
        LogToChannel(1, "family A entity %s (%s): placement refused", GetNameText(), "FamilyAEntity");
        *out = SpawnResult{kPlacementRefused, nullptr};
        return;
    }
    *out = SpawnResult{};
}

EngineController* FamilyAEntity::CreateAttachedObject(FamilyAEntity* entity) {
    return static_cast<EngineController*>(TypeRegistry::Create(FamilyAObject::kTypeHash, entity));
}

void FamilyAEntity::Activate(SpawnResult* out, const SpawnParameterSet* params) {
    const FamilyADefinition* definition = Definition();
    const bool withValues = definition != nullptr && definition->registerWithValues != 0;
    // Registration comes before the base activation and is kept whatever code that reports,
    // whereas the second registration needs a code below 1. Value and weight are 0 unless the
    // definition asks to register with values.
    FamilyARegistry::Register(&registrySlot, this,
                              withValues ? static_cast<uint32_t>(definition->registryValue) : 0,
                              withValues ? definition->registryWeight : 0.0f);
    FamilyAEntityBase::Activate(out, params);
    if (out->code < 1) FamilyA::RegisterSlot2(this);
}

void FamilyAEntity::Remove() {
    // Slot 0 is a real slot, so the empty mark is -1. Writing it back makes a second Remove skip
    // the unregistering.
    if (registrySlot >= 0) {
        FamilyARegistry::Unregister(scriptId, registrySlot);
        registrySlot = -1;
    }
    FamilyAEntityBase::Remove();
}

const FamilyADefinition* FamilyAEntity::Definition() const {
    // The cast is unchecked: dataRecord must refer to a FamilyADefinition record, since nothing
    // here would notice another type.
    return static_cast<const FamilyADefinition*>(NamedRef::Get(&dataRecord));
}
