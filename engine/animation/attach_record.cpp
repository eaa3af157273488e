/*
 * Keeps one attach record per entity, made on first request, and notes in it the pose key and
 * blend last started or ended. Records stay until ForgetAttachRecord drops them.
 */
#include "engine/animation/attach_record.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

struct RecordTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, std::unique_ptr<AttachRecord>> records;
};

RecordTable& Table() {
    // Never deleted, so the table can still be used while static objects are being destroyed at
    // exit.
    static RecordTable* const table = new RecordTable;
    return *table;
}

}  // namespace

namespace Entity {

AttachRecord* GetAttachRecord(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    RecordTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    std::unique_ptr<AttachRecord>& record = table.records[entity];
    if (record == nullptr) record = std::make_unique<AttachRecord>(AttachRecord{});
    // The record has its own allocation, so this pointer survives growth of the table, but not
    // ForgetAttachRecord. The lock does not cover later writes through it.
    return record.get();
}

void ForgetAttachRecord(const WorldEntity* entity) {
    RecordTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    table.records.erase(entity);
}

void StartPose(const WorldEntity* entity, int32_t /*layer*/, uint64_t key, float blend, int32_t /*flags*/) {
    AttachRecord* record = GetAttachRecord(entity);
    if (record == nullptr) return;
    record->poseKey = key;
    record->poseBlend = blend;
}

void EndPose(const WorldEntity* entity, float blend, int32_t /*a*/, int32_t /*b*/) {
    AttachRecord* record = GetAttachRecord(entity);
    if (record == nullptr) return;
    // Key 0 marks that no pose is running, while the blend now holds the ending one.
    record->poseKey = 0;
    record->poseBlend = blend;
}

}  // namespace Entity
