/*
 * Turns data records into stimulus descriptors that it owns, and registers them as the defaults
 * for their types. AddFromData checks every field on a local descriptor before it touches the
 * store, so a refused record changes nothing. Reset undoes the filing in a fixed order: posted
 * stimuli first, then registrations, then the storage they point into.
 */
#include "knowledge/stimulus_descriptor_records.h"

#include <map>

#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "knowledge/stimulus_ring.h"

namespace {

constexpr double kLargestRange = 1000.0;
constexpr int64_t kLargestCode = 63;
constexpr int64_t kHighestClass = 3;

// Map nodes stay in place, so the filed pointers live as long as their records.
std::map<uint64_t, StimulusDescriptor>& Store() {
    // Allocated once and never deleted, so the registered pointers also stay good while statics
    // are torn down at exit.
    static auto* store = new std::map<uint64_t, StimulusDescriptor>;
    return *store;
}

bool NumberIn(const PropertyTree* record, const char* name, double low, double high, double fallback,
              double* out) {
    const PropertyValue* value = record->Find(HashName64(name));
    // The fallback skips the range check, so a caller can pass one outside the range to recognise
    // a missing field.
    if (value == nullptr) {
        *out = fallback;
        return true;
    }
    if (value->kind == PropertyKind::kInt) {
        *out = static_cast<double>(value->intValue);
    } else if (value->kind == PropertyKind::kFloat) {
        *out = value->floatValue;
    } else {
        return false;
    }
    // A NaN fails both comparisons and is refused.
    return *out >= low && *out <= high;
}

bool WholeIn(const PropertyTree* record, const char* name, int64_t low, int64_t high, int64_t fallback,
             int32_t* out) {
    const PropertyValue* value = record->Find(HashName64(name));
    int64_t number = fallback;
    if (value != nullptr) {
        if (value->kind != PropertyKind::kInt) return false;
        number = value->intValue;
    }
    // Here the fallback is checked like a read value, so it must lie inside the range. The output
    // is written only on success.
    if (number < low || number > high) return false;
    *out = static_cast<int32_t>(number);
    return true;
}

}  // namespace

namespace StimulusDescriptorRecords {

bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    StimulusDescriptor d{};
    d.type = key;
    double range = 0.0;
    double limit = 0.0;
    // The fallback of -1 makes baseRange mandatory: a missing field passes NumberIn and is caught
    // by the second test.
    if (!NumberIn(record, "baseRange", 0.0, kLargestRange, -1.0, &range) || range < 0.0) {
        *whyRefused = "its baseRange is no number from 0 to 1000";
        return false;
    }
    if (!NumberIn(record, "verticalLimit", 0.0, kLargestRange, kLargestRange, &limit)) {
        *whyRefused = "its verticalLimit is no number from 0 to 1000";
        return false;
    }
    const bool codes = WholeIn(record, "distanceMode", 0, 1, 0, &d.distanceMode) &&
                       WholeIn(record, "category", 0, kLargestCode, 0, &d.category) &&
                       WholeIn(record, "kind", 0, kLargestCode, 0, &d.kind) &&
                       WholeIn(record, "fixedRangeClass", -1, kHighestClass, -1, &d.fixedRangeClass) &&
                       WholeIn(record, "classCap", -1, kHighestClass, -1, &d.classCap);
    if (!codes) {
        *whyRefused =
            "a code is out of its range (distanceMode 0 or 1, category and kind 0 to 63, classes -1 to 3)";
        return false;
    }
    d.baseRange = static_cast<float>(range);
    d.verticalLimit = static_cast<float>(limit);
    d.fixedRange = record->GetBool(HashName64("fixedRange"), false) ? 1 : 0;
    // A second record with the same key overwrites the descriptor in place, so pointers already
    // handed out see the new values.
    StimulusDescriptor& stored = Store()[key];
    stored = d;
    StimulusTypes::Register(&stored);
    return true;
}

void Reset() {
    // Posted stimuli point at their descriptor: none may outlive the data that filed it.
    StimulusRing::Clear(GetStimulusRing());
    for (const auto& [type, descriptor] : Store()) {
        // The type may have been registered anew with another descriptor since; comparing
        // addresses leaves that registration alone.
        if (StimulusTypes::Find(type) == &descriptor) StimulusTypes::Unregister(type);
    }
    Store().clear();
}

}  // namespace StimulusDescriptorRecords
