#include "engine/world/entity.h"

#include <cstdio>

#include "engine/actors/attached_children.h"
#include "engine/actors/component_table.h"
#include "engine/animation/entity_layout.h"
#include "engine/animation/locomotion_data.h"
#include "engine/animation/motion_record.h"
#include "engine/animation/stance_profiles.h"
#include "engine/data/keyed_registrations.h"
#include "engine/interaction/action_report.h"
#include "engine/interaction/contact_registry.h"
#include "engine/interaction/interaction_tracker.h"
#include "engine/interaction/support_object.h"
#include "engine/navigation/motion_controller.h"
#include "engine/players/player_context.h"
#include "engine/players/player_entities.h"
#include "engine/render/debug_markers.h"
#include "engine/render/text_target.h"
#include "engine/world/attached_objects.h"
#include "engine/world/entity_component.h"
#include "engine/world/entity_state.h"
#include "engine/world/handle_slot_changes.h"
#include "engine/world/registered_class.h"
#include "engine/world/relocate_pointer.h"
#include "engine/world/spawn_attachments.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "engine/core/assert.h"
#include "engine/memory/memory.h"

// ---- handle slots ----

namespace {

constexpr uint32_t kSlotChunk = 256;

// Slots live in chunks that are never freed, so a slot pointer stays readable for the
// whole run even after its entity is gone.
struct SlotTable {
    std::mutex mutex;
    std::vector<HandleSlot*> chunks;
    uint32_t slotCount = 0;
    uint32_t firstFree = 0;  // index + 1 of the first free slot, 0 for none
};

SlotTable& Slots() {
    static SlotTable* table = new SlotTable;
    return *table;
}

HandleSlot* SlotAt(SlotTable& table, uint32_t index) {
    return &table.chunks[index / kSlotChunk][index % kSlotChunk];
}

std::atomic<uint64_t> g_slotChanges{0};

void ReleaseLocked(SlotTable& table, HandleSlot* slot) {
    slot->entity.store(nullptr, std::memory_order_release);
    g_slotChanges.fetch_add(1, std::memory_order_release);
    // Find the slot's index to chain it: chunks are few, so a scan is cheap.
    for (uint32_t c = 0; c < table.chunks.size(); ++c) {
        HandleSlot* chunk = table.chunks[c];
        if (slot >= chunk && slot < chunk + kSlotChunk) {
            slot->nextFree = table.firstFree;
            table.firstFree = c * kSlotChunk + static_cast<uint32_t>(slot - chunk) + 1;
            return;
        }
    }
}

std::atomic<int32_t> nextEntityId{1};

// The block the calling thread's last entity allocation made, which the entity's
// construction then finds its size by.
struct PendingBlock {
    const void* block;
    uint64_t size;
};
thread_local PendingBlock t_pendingBlock{};

}  // namespace

HandleSlot* HandleSlot::Acquire(WorldEntity* entity) {
    SlotTable& table = Slots();
    std::lock_guard<std::mutex> hold(table.mutex);
    if (table.firstFree == 0) {
        table.chunks.push_back(new HandleSlot[kSlotChunk]());
        for (uint32_t i = 0; i < kSlotChunk; ++i) {
            const uint32_t index = table.slotCount + i;
            SlotAt(table, index)->nextFree = i + 1 < kSlotChunk ? index + 2 : 0;
        }
        table.firstFree = table.slotCount + 1;
        table.slotCount += kSlotChunk;
    }
    HandleSlot* slot = SlotAt(table, table.firstFree - 1);
    table.firstFree = slot->nextFree;
    slot->nextFree = 0;
    ++slot->generation;
    slot->blockSize = t_pendingBlock.block == entity ? t_pendingBlock.size : 0;
    t_pendingBlock = {};
    // Release: a handle that reads the entity here also reads the id it was built with.
    slot->entity.store(entity, std::memory_order_release);
    g_slotChanges.fetch_add(1, std::memory_order_release);
    return slot;
}

void HandleSlot::Release(HandleSlot* slot) {
    if (slot == nullptr) return;
    SlotTable& table = Slots();
    std::lock_guard<std::mutex> hold(table.mutex);
    ReleaseLocked(table, slot);
}

uint64_t HandleSlotChanges() {
    return g_slotChanges.load(std::memory_order_acquire);
}

bool HandleSlot::ReleaseFrom(HandleSlot* slot, const WorldEntity* entity) {
    if (slot == nullptr || entity == nullptr) return false;
    SlotTable& table = Slots();
    std::lock_guard<std::mutex> hold(table.mutex);
    if (slot->entity.load(std::memory_order_relaxed) != entity) return false;
    ReleaseLocked(table, slot);
    return true;
}

int32_t NextEntityId() {
    int32_t id = nextEntityId.load(std::memory_order_relaxed);
    // Wraps to 1 so 0 (none) and negative values never name an entity.
    while (!nextEntityId.compare_exchange_weak(id, id == INT32_MAX ? 1 : id + 1, std::memory_order_relaxed)) {
    }
    return id;
}

// ---- handles ----

WorldEntity* EntityHandle::Resolve() const {
    if (slot == nullptr || id == 0) return nullptr;
    WorldEntity* entity = slot->entity.load(std::memory_order_acquire);
    if (entity == nullptr || entity->id != id) return nullptr;
    return entity;
}

WorldEntity* EntityHandle::ResolveAndTouch() const {
    WorldEntity* entity = Resolve();
    if (entity != nullptr) entity->touched.store(1, std::memory_order_relaxed);
    return entity;
}

EntityHandle* EntityHandle::FromEntity(EntityHandle* out, const WorldEntity* entity) {
    *out = FromEntity(entity);
    return out;
}

EntityHandle EntityHandle::FromEntity(const WorldEntity* entity) {
    if (entity == nullptr) return {};
    return {entity->handleSlot, entity->id};
}

// ---- class registry ----

namespace {

// Class tests by type hash run on every character's per-frame paths, so they read a table that
// takes no lock. A slot's key is written once; its descriptor follows registration and
// unregistration. Type bits are never reused, so fewer than kMaxTypeBits distinct hashes are
// ever registered and the table, twice that size, never fills.
constexpr uint32_t kFindSlots = 2 * kMaxTypeBits;
static_assert((kFindSlots & (kFindSlots - 1)) == 0, "the slot index wraps by mask");

struct FindSlot {
    std::atomic<uint64_t> key{0};
    std::atomic<ClassDescriptor*> descriptor{nullptr};
};

struct Registry {
    std::mutex mutex;
    ClassDescriptor* head = nullptr;
    ClassDescriptor* tail = nullptr;
    uint32_t nextBit = 1;  // bit 0 stays unused: an unregistered descriptor matches nothing
    size_t count = 0;
    std::atomic<bool> dirty{false};
    FindSlot findSlots[kFindSlots];
};

// Constant-initialised members only, so registration from any static initialiser finds
// it ready; never destroyed, so registrations undone at exit still have it.
Registry& Classes() {
    static Registry* registry = new Registry;
    return *registry;
}

uint32_t FirstFindSlot(uint64_t typeHash) {
    return static_cast<uint32_t>(typeHash ^ (typeHash >> 32)) & (kFindSlots - 1);
}

// The slot that holds `typeHash`, or the empty slot where it would go.
FindSlot* FindSlotOf(Registry& registry, uint64_t typeHash) {
    uint32_t index = FirstFindSlot(typeHash);
    for (uint32_t probes = 0; probes < kFindSlots; ++probes, index = (index + 1) & (kFindSlots - 1)) {
        FindSlot& slot = registry.findSlots[index];
        const uint64_t key = slot.key.load(std::memory_order_acquire);
        if (key == typeHash || key == 0) return &slot;
    }
    return nullptr;
}

// Under the registry's lock: `typeHash` now names `descriptor` for lock-free finds.
void PublishLocked(Registry& registry, uint64_t typeHash, ClassDescriptor* descriptor) {
    if (typeHash == 0) return;
    FindSlot* slot = FindSlotOf(registry, typeHash);
    if (slot == nullptr) return;
    slot->descriptor.store(descriptor, std::memory_order_release);
    if (slot->key.load(std::memory_order_relaxed) == 0) slot->key.store(typeHash, std::memory_order_release);
}

// Under the registry's lock: a withdrawn descriptor is found no more (its memory may go).
void WithdrawLocked(Registry& registry, ClassDescriptor* descriptor) {
    if (descriptor->typeHash == 0) return;
    FindSlot* slot = FindSlotOf(registry, descriptor->typeHash);
    if (slot != nullptr && slot->descriptor.load(std::memory_order_relaxed) == descriptor)
        slot->descriptor.store(nullptr, std::memory_order_release);
}

ClassDescriptor* FindLocked(Registry& registry, uint64_t typeHash) {
    if (typeHash == kWorldEntityAliasHash) typeHash = kWorldEntityTypeHash;
    for (ClassDescriptor* d = registry.head; d != nullptr; d = d->next) {
        if (d->typeHash == typeHash) return d;
    }
    return nullptr;
}

// A class registered in the middle of a run rebuilds the records while other threads test
// objects against them: each record is worked out aside and only the words that change are
// stored, one atomic store each, so a reader never sees a bit of an unchanged class drop.
void BuildLocked(Registry& registry) {
    for (ClassDescriptor* d = registry.head; d != nullptr; d = d->next) {
        d->parent = d->parentHash != 0 ? FindLocked(registry, d->parentHash) : nullptr;
    }
    for (ClassDescriptor* d = registry.head; d != nullptr; d = d->next) {
        uint64_t membership[kTypeBitWords] = {};
        // The chain is walked at most `count` steps so a cycle of parents cannot hang.
        size_t steps = 0;
        for (ClassDescriptor* p = d; p != nullptr && steps <= registry.count; p = p->parent, ++steps) {
            membership[p->record.bitIndex / 64] |= uint64_t{1} << (p->record.bitIndex % 64);
        }
        for (uint32_t w = 0; w < kTypeBitWords; ++w) {
            if (TypeRecord::Word(&d->record, w) != membership[w])
                __atomic_store_n(&d->record.membership[w], membership[w], __ATOMIC_RELAXED);
        }
    }
    registry.dirty.store(false, std::memory_order_release);
}

}  // namespace

void ClassDescriptor::Destroy() {
    TypeRegistry::Unregister(this);
}

namespace TypeRegistry {

void Register(ClassDescriptor* descriptor, const void* constRecord, uint64_t typeHash, ClassFactory factory,
              uint32_t registrationWord, uint64_t parentHash) {
    Registry& registry = Classes();
    std::lock_guard<std::mutex> hold(registry.mutex);
    if (!Check(FindLocked(registry, typeHash) == nullptr, "FindLocked(typeHash) == nullptr",
               "type hash registered twice")) {
        return;
    }
    if (!Check(registry.nextBit < kMaxTypeBits, "nextBit < kMaxTypeBits", "too many classes")) return;
    descriptor->record.bitIndex = registry.nextBit++;
    descriptor->typeHash = typeHash;
    descriptor->parentHash = parentHash;
    descriptor->factory = factory;
    descriptor->constRecord = constRecord;
    descriptor->registrationWord = registrationWord;
    descriptor->registered = true;
    descriptor->parent = nullptr;
    descriptor->next = nullptr;
    if (registry.tail != nullptr) {
        registry.tail->next = descriptor;
    } else {
        registry.head = descriptor;
    }
    registry.tail = descriptor;
    ++registry.count;
    PublishLocked(registry, typeHash, descriptor);
    registry.dirty.store(true, std::memory_order_release);
}

void Unregister(ClassDescriptor* descriptor) {
    Registry& registry = Classes();
    std::lock_guard<std::mutex> hold(registry.mutex);
    ClassDescriptor* previous = nullptr;
    for (ClassDescriptor* d = registry.head; d != nullptr; previous = d, d = d->next) {
        if (d != descriptor) continue;
        (previous != nullptr ? previous->next : registry.head) = d->next;
        if (registry.tail == d) registry.tail = previous;
        d->next = nullptr;
        d->registered = false;
        --registry.count;
        WithdrawLocked(registry, d);
        registry.dirty.store(true, std::memory_order_release);
        return;
    }
}

ClassDescriptor* Find(uint64_t typeHash) {
    Build();
    Registry& registry = Classes();
    if (typeHash == kWorldEntityAliasHash) typeHash = kWorldEntityTypeHash;
    if (typeHash == 0) {
        std::lock_guard<std::mutex> hold(registry.mutex);
        return FindLocked(registry, typeHash);
    }
    const FindSlot* slot = FindSlotOf(registry, typeHash);
    if (slot == nullptr || slot->key.load(std::memory_order_relaxed) != typeHash) return nullptr;
    return slot->descriptor.load(std::memory_order_acquire);
}

const TypeRecord* RecordOf(ClassDescriptor* descriptor) {
    Build();
    return descriptor != nullptr ? &descriptor->record : nullptr;
}

void* Create(uint64_t typeHash, void* argument, void* place) {
    ClassDescriptor* descriptor = Find(typeHash);
    if (descriptor == nullptr || descriptor->factory == nullptr) return nullptr;
    return descriptor->factory(argument, place);
}

void* Create(uint64_t typeHash, void* argument, void* place, size_t capacity) {
    ClassDescriptor* descriptor = Find(typeHash);
    if (descriptor == nullptr || descriptor->factory == nullptr) return nullptr;
    if (place == nullptr || descriptor->registrationWord > capacity) return nullptr;
    return descriptor->factory(argument, place);
}

void Build() {
    // The engine's root is registered before parents are resolved, so every entity class
    // that names it finds it.
    WorldEntity::Descriptor();
    Registry& registry = Classes();
    if (!registry.dirty.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> hold(registry.mutex);
    if (registry.dirty.load(std::memory_order_relaxed)) BuildLocked(registry);
}

size_t Count() {
    Registry& registry = Classes();
    std::lock_guard<std::mutex> hold(registry.mutex);
    return registry.count;
}

void ForEach(void (*visit)(ClassDescriptor* descriptor, void* context), void* context) {
    Build();
    Registry& registry = Classes();
    std::vector<ClassDescriptor*> all;
    {
        std::lock_guard<std::mutex> hold(registry.mutex);
        for (ClassDescriptor* d = registry.head; d != nullptr; d = d->next) all.push_back(d);
    }
    for (ClassDescriptor* d : all) visit(d, context);
}

}  // namespace TypeRegistry

// ---- attached state ----

ClassDescriptor* AttachedStateB::Descriptor() {
    return FiledDescriptor<AttachedStateB>({HashTypeName("AttachedStateB"), 0, nullptr, 0});
}

const TypeRecord* AttachedStateB::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

AttachedStateB::AttachedStateB() {
    typeRecord = StaticType();
}

ClassDescriptor* AttachedStateC::Descriptor() {
    return FiledDescriptor<AttachedStateC>({HashTypeName("AttachedStateC"), 0, nullptr, 0});
}

const TypeRecord* AttachedStateC::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

AttachedStateC::AttachedStateC() {
    typeRecord = StaticType();
}

AttachedState* WorldEntity::GetAttachedStateC(const WorldEntity* entity) {
    if (entity == nullptr || entity->attachedState == nullptr) return nullptr;
    AttachedState* state = entity->attachedState;
    if (!state->IsValid() || !IsOfClass(state->typeRecord, AttachedStateC::Descriptor())) return nullptr;
    return state;
}

bool WorldEntity::IsMarked(const WorldEntity* entity) {
    if (entity == nullptr || entity->attachedState == nullptr) return false;
    const AttachedState* state = entity->attachedState;
    if (!state->IsValid() || !IsOfClass(state->typeRecord, AttachedStateB::Descriptor())) return false;
    return (static_cast<const AttachedStateB*>(state)->markByte & AttachedStateB::kMarked) != 0;
}

// ---- the entity root ----

ClassDescriptor* WorldEntity::Descriptor() {
    return FiledDescriptor<WorldEntity>({kWorldEntityTypeHash, 0, nullptr, 0});
}

void* WorldEntity::operator new(size_t size) {
    void* block = MemAllocAligned(size, 32);
    if (block == nullptr) throw std::bad_alloc();
    NoteEntityBlock(block, size);
    return block;
}

void NoteEntityBlock(const void* block, uint64_t size) {
    t_pendingBlock = {block, size};
}

void WorldEntity::operator delete(void* block, size_t size) {
    MemFreeAligned(block, size, 32);
}

void ForEachEntity(bool (*visit)(WorldEntity* entity, void* context), void* context) {
    std::vector<WorldEntity*> live;
    {
        SlotTable& table = Slots();
        std::lock_guard<std::mutex> hold(table.mutex);
        for (uint32_t i = 0; i < table.slotCount; ++i) {
            if (WorldEntity* entity = SlotAt(table, i)->entity.load(std::memory_order_acquire))
                live.push_back(entity);
        }
    }
    for (WorldEntity* entity : live) {
        if (!visit(entity, context)) return;
    }
}

uint32_t CollectEntities(bool (*accept)(const WorldEntity* entity, const void* context), const void* context,
                         WorldEntity** out, uint32_t capacity) {
    SlotTable& table = Slots();
    std::lock_guard<std::mutex> hold(table.mutex);
    uint32_t n = 0;
    for (uint32_t i = 0; i < table.slotCount && n < capacity; ++i) {
        WorldEntity* entity = SlotAt(table, i)->entity.load(std::memory_order_acquire);
        if (entity != nullptr && accept(entity, context)) out[n++] = entity;
    }
    return n;
}

EntityClock* GetEntityClock() {
    static EntityClock clock{};
    return &clock;
}

WorldEntity::WorldEntity() : clock(GetEntityClock()) {
    transform.position.w = 1.0f;
    // The id first: once the slot holds this object, a stale handle through the slot must
    // already see an id that is not its own.
    id = NextEntityId();
    handleSlot = HandleSlot::Acquire(this);
}

WorldEntity::~WorldEntity() {
    delete componentTable;
    HandleSlot::ReleaseFrom(handleSlot, this);
    // What the engine kept beside the entity goes with it, so an entity made later at the
    // same address starts with none of it.
    Entity::ForgetState(this);
    Entity::ReleaseMainComponent(this);
    Entity::ReleaseProfileSource(this);
    Entity::ReleaseChildren(this);
    KeyedRegistrations::Forget(this);
    DebugMarkers::Forget(this);
    Entity::SetLocomotionData(this, nullptr);
    Entity::ForgetTransitionRecord(this);
    SupportObject::ReleaseAll(this);
    PlayerEntities::Forget(this);
    EntityLayout::Forget(this);
    Entity::SetContactRegistry(this, nullptr);
    Entity::SetActiveInteraction(this, nullptr);
    Entity::SetHeldObjectUse(this, HeldObjectUse{});
    Entity::ForgetKeyedTransforms(this);
    Entity::ForgetActionRecords(this);
    MotionController::Forget(this);
    // An entity destroyed without the engine's removal still gives back its modifier.
    SpawnAttachments::Release(this);
    if (attachedObjects != nullptr) MemFree(attachedObjects, sizeof(AttachedObjectList));
    attachedObjects = nullptr;
}

void WorldEntity::UpdateOwnedObjects(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {
    ++ownedObjectSteps;
}

void WorldEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    *out = SpawnResult{};
    // A class without identity rules of its own takes the one its spawner chose.
    if (params != nullptr && params->scriptId != 0) {
        nameHash = params->name;
        scriptId = params->scriptId;
    }
    const int32_t refused = params != nullptr ? SpawnParameterSet::GetInt(params, kSpawnRefusedKey, 0) : 0;
    if (refused > 0) out->code = refused;
}

void WorldEntity::Activate(SpawnResult* out, const SpawnParameterSet* /*params*/) {
    *out = SpawnResult{};
}

void WorldEntity::HandleMessage(NamedMessage* /*message*/) {}

void WorldEntity::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    // The slot must find the entity at its new address, or every handle would dangle.
    if (handleSlot != nullptr &&
        IsInsideBlock(handleSlot->entity.load(std::memory_order_relaxed), oldBegin, oldEnd)) {
        handleSlot->entity.store(this, std::memory_order_release);
        g_slotChanges.fetch_add(1, std::memory_order_release);
    }
    MoveIfInside(attachedState, delta, oldBegin, oldEnd);
    MoveIfInside(owner, delta, oldBegin, oldEnd);
    MoveIfInside(linkRecord, delta, oldBegin, oldEnd);
    MoveIfInside(mainComponent, delta, oldBegin, oldEnd);
    MoveIfInside(effectComponent, delta, oldBegin, oldEnd);
    if (attachedObjects != nullptr)
        for (int32_t i = 0; i < attachedObjects->count; ++i)
            MoveIfInside(attachedObjects->records[i].object, delta, oldBegin, oldEnd);
    if (logicComponent != nullptr) MoveIfInside(logicComponent->entity, delta, oldBegin, oldEnd);
    if (secondLogicComponent != nullptr) MoveIfInside(secondLogicComponent->entity, delta, oldBegin, oldEnd);
    if (componentTable == nullptr) return;
    for (int32_t i = 0; i < componentTable->slotCount; ++i)
        if (LogicComponent* component = componentTable->slots[i])
            MoveIfInside(component->entity, delta, oldBegin, oldEnd);
}

void WorldEntity::SetFocusPoint(WorldEntity* entity, const Vec4& point) {
    entity->focusPoint = point;
    entity->focusFlags = static_cast<uint8_t>((entity->focusFlags | kFocusSet) & ~kFocusCleared);
}

void WorldEntity::ClearFocusPoint(WorldEntity* entity) {
    entity->focusFlags = static_cast<uint8_t>((entity->focusFlags | kFocusCleared) & ~kFocusSet);
}

const char* WorldEntity::GetDebugName() const {
    thread_local char text[24];
    std::snprintf(text, sizeof(text), "entity %016llx", static_cast<unsigned long long>(nameHash));
    return text;
}

namespace {

// Debug text runs down the target's left edge, one line below the last.
void DebugLine(TextTarget* target, const char* text) {
    const float y = static_cast<float>(TextTarget::LineCount(target)) * TextLineHeight(1.0f);
    TextTarget::DrawText(target, 0.0f, y, 1.0f, 0xffffffffu, text);
}

}  // namespace

void WorldEntity::DrawDebugText(TextTarget* target) {
    char text[TextLine::kCapacity];
    std::snprintf(text, sizeof(text), "%s at %.1f %.1f %.1f", GetDebugName(),
                  static_cast<double>(transform.position.x), static_cast<double>(transform.position.y),
                  static_cast<double>(transform.position.z));
    DebugLine(target, text);
}

void WorldEntity::DrawDebugDetail(TextTarget* target) {
    char text[TextLine::kCapacity];
    std::snprintf(text, sizeof(text), "%s team %u flags %02x %02x", GetDebugName(),
                  static_cast<unsigned>(team), static_cast<unsigned>(flags), static_cast<unsigned>(flags2));
    DebugLine(target, text);
}

Vec4* WorldEntity::GetMotion(Vec4* out) const {
    *out = Vec4{};
    return out;
}

LocationRef* WorldEntity::GetProbeLocation(LocationRef* out) const {
    *out = LocationRef::FromPoint(transform.position);
    return out;
}

const int64_t* WorldEntity::GetActivityStamp(int64_t* out) const {
    *out = 0;
    return out;
}

void* LogicComponent::operator new(size_t size) {
    void* block = MemAlloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void LogicComponent::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

namespace EntityTicker {

void Step(LogicComponent* component) {
    if (component != nullptr && component->entity != nullptr) component->entity->RunEngineStep();
}

int32_t TickAll() {
    std::vector<LogicComponent*> components;
    ForEachEntity(
        [](WorldEntity* entity, void* context) {
            auto* due = static_cast<std::vector<LogicComponent*>*>(context);
            if (entity->logicComponent != nullptr) due->push_back(entity->logicComponent);
            if (entity->secondLogicComponent != nullptr) due->push_back(entity->secondLogicComponent);
            return true;
        },
        &components);
    for (LogicComponent* component : components) component->Tick();
    return static_cast<int32_t>(components.size());
}

}  // namespace EntityTicker

namespace Entity {
void Sync(LogicComponent* /*component*/) {}
}  // namespace Entity

void* EntityStaticLookup(void* /*argument*/, const void* staticRecord) {
    return const_cast<void*>(staticRecord);
}
