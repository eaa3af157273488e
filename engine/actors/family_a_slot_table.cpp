/*
 * Registers entities in a fixed array of 512 records, with a bitmap of eight 64-bit words marking
 * those in use. Insert claims the lowest clear bit and returns its slot number, which callers then
 * pass to Update, the getters and Remove. QuerySphere walks the set bits and answers with a mask
 * in the same layout. A removed slot's number is given out again, so an old number may name a new
 * entity.
 */
#include "engine/actors/family_a_slot_table.h"

#include <bit>

namespace {

FamilyASpatialHelper g_helper;
bool g_helperConfigured = false;

bool SlotInRange(int32_t slot) {
    return slot >= 0 && slot < FamilyASlotTable::kCapacity;
}

// Slot 70 is bit 6 of word 1. The slot must be in range, so callers test SlotInRange first.
bool IsUsed(const FamilyASlotTable* table, int32_t slot) {
    return (table->used[slot / 64] >> (slot % 64) & 1u) != 0;
}

}  // namespace

void FamilyASlotTable::Reset(FamilyASlotTable* table) {
    table->lock.Lock();
    for (uint64_t& word : table->used) word = 0;
    for (FamilyASlotRecord& record : table->records) record = FamilyASlotRecord{};
    table->lock.Unlock();
}

void FamilyASlotTable::Finish(FamilyASlotTable* table) {
    ++table->finishes;
}

int32_t FamilyASlotTable::Insert(FamilyASlotTable* table, WorldEntity* entity, uint32_t value, float radius,
                                 uint8_t team) {
    if (entity == nullptr) return kInvalidSlot;
    table->lock.Lock();
    int32_t slot = kInvalidSlot;
    for (int32_t w = 0; w < kWords && slot == kInvalidSlot; ++w) {
        // A full word is skipped because countr_one would give 64, a slot of the next word. With
        // word 0 full and word 1 ending in binary 0111, the slot is 64 + 3 = 67.
        if (table->used[w] == ~uint64_t{0}) continue;
        slot = w * 64 + std::countr_one(table->used[w]);
        table->used[w] |= uint64_t{1} << (slot % 64);
    }
    if (slot != kInvalidSlot) {
        FamilyASlotRecord& record = table->records[slot];
        // Clears the velocity too, which Insert does not fill; Update does.
        record = FamilyASlotRecord{};
        record.entity = entity;
        record.team = team;
        record.position = entity->transform.position;
        record.handle = EntityHandle::FromEntity(entity);
        record.key = entity->scriptId;
        record.value = value;
        record.radius = radius;
    }
    table->lock.Unlock();
    return slot;
}

void FamilyASlotTable::Remove(FamilyASlotTable* table, int32_t slot) {
    if (!SlotInRange(slot)) return;
    table->lock.Lock();
    table->used[slot / 64] &= ~(uint64_t{1} << (slot % 64));
    table->records[slot] = FamilyASlotRecord{};
    table->lock.Unlock();
}

void FamilyASlotTable::Update(FamilyASlotTable* table, int32_t slot, uint32_t value, float radius) {
    if (!SlotInRange(slot) || !IsUsed(table, slot)) return;
    FamilyASlotRecord& record = table->records[slot];
    const WorldEntity* entity = record.handle.Resolve();
    // When the handle no longer resolves, the record keeps its last values and the slot stays used
    // until Remove.
    if (entity == nullptr) return;
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    record.position = world.position;
    entity->GetMotion(&record.velocity);
    record.value = value;
    record.radius = radius;
}

WorldEntity* FamilyASlotTable::GetEntity(const FamilyASlotTable* table, int32_t slot) {
    if (!SlotInRange(slot) || !IsUsed(table, slot)) return nullptr;
    return table->records[slot].entity;
}

EntityHandle FamilyASlotTable::GetHandle(const FamilyASlotTable* table, int32_t slot) {
    if (!SlotInRange(slot) || !IsUsed(table, slot)) return EntityHandle{};
    return table->records[slot].handle;
}

// The pointer leads into the table itself, so what it shows changes when the slot is updated,
// removed or reused.
const FamilyASlotRecord* FamilyASlotTable::GetRecord(const FamilyASlotTable* table, int32_t slot) {
    if (!SlotInRange(slot) || !IsUsed(table, slot)) return nullptr;
    return &table->records[slot];
}

void FamilyASlotTable::QuerySphere(const FamilyASlotTable* table, const Vec4& centre, float radius,
                                   FamilyASlotMask* out) {
    // Comparing squares avoids a square root; a radius of 5 accepts squared distances up to and
    // including 25.
    const float squared = radius * radius;
    for (int32_t w = 0; w < kWords; ++w) {
        out->words[w] = 0;
        // `bits & (bits - 1)` drops the lowest set bit, 1100 to 1000 to 0, so the loop runs once
        // per used slot.
        for (uint64_t bits = table->used[w]; bits != 0; bits &= bits - 1) {
            const int32_t slot = w * 64 + std::countr_zero(bits);
            // Tests the position stored by the last Insert or Update; the record's own radius is
            // not added.
            if (DistanceSquared3(table->records[slot].position, centre) <= squared)
                out->words[w] |= uint64_t{1} << (slot % 64);
        }
    }
}

FamilyASlotTable* GetFamilyASlotTable() {
    static FamilyASlotTable table;
    return &table;
}

FamilyASpatialHelper* GetFamilyASpatialHelper() {
    return g_helperConfigured ? &g_helper : nullptr;
}

void ConfigureFamilyASpatialHelper(int32_t mode, int32_t optionA, int32_t optionB, float cellSize,
                                   float maxRadius, int32_t enabled) {
    g_helper = FamilyASpatialHelper{mode, optionA, optionB, cellSize, maxRadius, enabled};
    g_helperConfigured = true;
}

void ResetFamilyASpatialHelper() {
    // The old settings remain in g_helper but stay hidden until the next configuration overwrites
    // them.
    g_helperConfigured = false;
}
