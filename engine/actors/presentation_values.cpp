/*
 * Keeps one record per entity id in a hash map guarded by one mutex. SetVector and SetValue each
 * write their own part of the record and create it when the id is new, Find copies it out, and
 * Forget and Reset drop records.
 */
#include "engine/actors/presentation_values.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Records {
    std::mutex lock;
    std::unordered_map<uint64_t, PresentationValueRecord> byId;
};

Records& All() {
    static Records records;
    return records;
}

}  // namespace

namespace PresentationValues {

void SetVector(const WorldEntity* entity, const Vec4& vector) {
    if (entity == nullptr) return;
    Records& records = All();
    const std::lock_guard hold(records.lock);
    // operator[] makes a default record for a new id, so after this call alone Find succeeds with
    // value 0 and valueSets 0.
    records.byId[entity->id].vector = vector;
}

void SetValue(const WorldEntity* entity, float value, float second, int32_t channel, bool flag) {
    if (entity == nullptr) return;
    Records& records = All();
    const std::lock_guard hold(records.lock);
    PresentationValueRecord& record = records.byId[entity->id];
    record.value = value;
    record.second = second;
    record.channel = channel;
    record.flag = flag ? 1 : 0;
    // Counts calls, not changes: setting the same value twice gives 2.
    ++record.valueSets;
}

bool Find(const WorldEntity* entity, PresentationValueRecord* out) {
    if (entity == nullptr) return false;
    Records& records = All();
    const std::lock_guard hold(records.lock);
    const auto found = records.byId.find(entity->id);
    if (found == records.byId.end()) return false;
    *out = found->second;
    return true;
}

void Forget(const WorldEntity* entity) {
    if (entity == nullptr) return;
    Records& records = All();
    const std::lock_guard hold(records.lock);
    records.byId.erase(entity->id);
}

void Reset() {
    Records& records = All();
    const std::lock_guard hold(records.lock);
    records.byId.clear();
}

}  // namespace PresentationValues
