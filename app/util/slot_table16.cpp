/*
 * Fills a table of sixteen slots with objects of four kinds and registers each one with the
 * engine's slot registry. The four public Add functions differ only in the kind, the constructor
 * and the arguments they pack; AddMade does the shared work under the table's lock. A slot is free
 * exactly when its object pointer is null. Init must come first, since it sets the registry and
 * heap id that the adds and Release use.
 */
#include "app/util/slot_table16.h"

#include <cstring>

#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/world/slot_registry.h"

namespace {

constexpr size_t kObjectAlignment = 16;

// Bundles the inputs of all four constructors so that one function pointer type fits them. Fields
// a kind does not use are passed as 0 and ignored by its Make function.
struct MadeArguments {
    const void* descriptor;
    void* context;
    uint8_t extraA;
    uint8_t extraB;
};

using Constructor = SlotObject* (*)(void* block, int32_t heapId, const SlotRegistration* registration,
                                    const MadeArguments& arguments);

SlotObject* MakeFirst(void* block, int32_t heapId, const SlotRegistration* registration,
                      const MadeArguments& a) {
    return SlotObjects::ConstructFirst(block, heapId, a.descriptor, registration, a.context, a.extraA);
}

SlotObject* MakeSecond(void* block, int32_t heapId, const SlotRegistration* registration,
                       const MadeArguments& a) {
    return SlotObjects::ConstructSecond(block, heapId, a.descriptor, registration, a.context);
}

SlotObject* MakeThird(void* block, int32_t heapId, const SlotRegistration* registration,
                      const MadeArguments& a) {
    return SlotObjects::ConstructThird(block, heapId, a.descriptor, registration, a.context, a.extraA,
                                       a.extraB);
}

SlotObject* MakeFourth(void* block, int32_t heapId, const SlotRegistration* registration,
                       const MadeArguments& a) {
    return SlotObjects::ConstructFourth(block, heapId, a.descriptor, registration, a.context, a.extraA);
}

// Gives the lowest free index, or -1 when all are taken: with slots 0 to 2 in use it returns 3.
// The caller holds the lock so the answer stays true until the slot is filled.
int32_t FirstFreeSlot(const SlotTable16* table) {
    for (int32_t i = 0; i < SlotTable16::kSlotCount; ++i) {
        if (table->slots[i].object == nullptr) return i;
    }
    return -1;
}

void AddMade(SlotTable16* table, SlotObjectKind kind, Constructor construct, uint8_t setting, uint8_t weight,
             const MadeArguments& arguments) {
    // A disabled table drops the add silently, before locking or allocating.
    if (table->enabled == 0) return;
    table->lock.LockExclusive();
    int32_t index = FirstFreeSlot(table);
    if (index < 0) {
        // The program stops here; the lock is let go first so a test hook that throws leaves it usable.
        table->lock.UnlockExclusive();
        Check(false, "index >= 0", "all sixteen slots of the table are taken");
        return;
    }
    SlotRegistration registration = {table->registry, 0, 0};
    // Release looks the size up again from the object's own kind, so the constructor must produce
    // an object whose kind matches this one.
    const size_t size = kSlotObjectBytes[static_cast<int32_t>(kind)];
    HeapTag tag = {table->heapId, 0};
    void* block = MemAllocTaggedAligned(size, &tag, kObjectAlignment);
    SlotObject* object =
        block != nullptr ? construct(block, table->heapId, &registration, arguments) : nullptr;
    SlotTable16::Slot& slot = table->slots[index];
    // When the allocation fails this stays null, so the slot still counts as free for the next
    // add.
    slot.object = object;
    slot.setting = setting;
    // A weight of 0 is stored as 1, and 7 stays 7, so a filled slot never has weight 0.
    slot.weight = weight == 0 ? 1 : weight;
    slot.weightCopy = slot.weight;
    EngineSlotRegistry::Add(table->registry, &registration, object);
    table->dirty = 0;
    table->lock.UnlockExclusive();
}

}  // namespace

// Clears the slots without freeing their objects, so a table already in use needs Release first.
// Only the slots are wiped; the lock is left alone.
void SlotTable16::Init(SlotTable16* table, EngineSlotRegistry* registry, int32_t heapId) {
    std::memset(table->slots, 0, sizeof(table->slots));
    table->registry = registry;
    table->dirty = 1;
    table->enabled = 1;
    table->heapId = heapId;
}

void SlotTable16::Add(SlotTable16* table, const void* descriptor, uint8_t setting, uint8_t weight,
                      void* context, uint8_t extra) {
    AddMade(table, SlotObjectKind::kFirst, &MakeFirst, setting, weight, {descriptor, context, extra, 0});
}

void SlotTable16::Add2(SlotTable16* table, const void* descriptor, uint8_t setting, uint8_t weight,
                       void* context) {
    AddMade(table, SlotObjectKind::kSecond, &MakeSecond, setting, weight, {descriptor, context, 0, 0});
}

void SlotTable16::Add3(SlotTable16* table, const void* descriptor, uint8_t setting, uint8_t weight,
                       void* context, uint8_t extraA, uint8_t extraB) {
    AddMade(table, SlotObjectKind::kThird, &MakeThird, setting, weight,
            {descriptor, context, extraA, extraB});
}

void SlotTable16::Add4(SlotTable16* table, const void* descriptor, uint8_t setting, uint8_t weight,
                       void* context, uint8_t extra) {
    AddMade(table, SlotObjectKind::kFourth, &MakeFourth, setting, weight, {descriptor, context, extra, 0});
}

// Takes no lock, so no add may run at the same time. heapId must be unchanged since the adds,
// because the memory goes back under that tag.
void SlotTable16::Release(SlotTable16* table) {
    HeapTag tag = {table->heapId, 0};
    for (Slot& slot : table->slots) {
        if (slot.object == nullptr) continue;
        // The object's address is freed as the block itself, so constructors must return the start
        // of the block they were given. No destructor is run here.
        MemFreeTagged(slot.object, kSlotObjectBytes[static_cast<int32_t>(slot.object->kind)], &tag,
                      kObjectAlignment);
        // Emptying the slot makes it available again and lets a second Release skip it.
        slot = Slot{};
    }
}
