/*
 * Answers small queries for the sight unit. PartByKind first tries the kinds the holder supplies
 * through its own calls, then falls back to the holder's record, some of whose parts come from a
 * sub-object that may be absent. The other two functions forward a lookup and turn a number into a
 * name.
 */
#include "navigation/character/sight_unit_operations.h"

#include <iterator>

#include "engine/world/part_holder.h"

namespace {

// Indexed directly by the value, so the order of the names is the mapping.
constexpr const char* kValueNames[] = {
    "value0",  "value1",  "value2",  "value3",  "value4",  "value5",  "value6",  "value7",
    "value8",  "value9",  "value10", "value11", "value12", "value13", "value14", "value15",
    "value16", "value17", "value18", "value19", "value20", "value21", "value22", "value23",
    "value24", "value25", "value26", "value27", "value28", "value29", "value30", "value31",
};

void* PartOf(PartSource* source) {
    return source != nullptr ? source->GetPart() : nullptr;
}

// The record must not be null; PartByKind checks that before calling.
void* RecordPart(const PartRecord* record, int32_t kind) {
    switch (kind) {
        case 0:
            return record->first;
        case 3:
            return record->third;
        case 4:
            return record->fourth;
        case 5:
            // Kinds 5 and 7 hold a source to be asked for its part rather than the part itself,
            // hence the null check in PartOf.
            return PartOf(record->fifth);
        case 6:
            return record->sixth;
        case 7:
            return PartOf(record->seventh);
        case 11:
            return record->eleventh;
        default:
            return nullptr;
    }
}

}  // namespace

// The holder itself must not be null. Kind 5, for example, misses the cases here, reaches the
// record, and returns what its fifth source gives.
void* PartByKind(PartHolder* object, int32_t kind) {
    switch (kind) {
        case 1:
            return object->GetOwnPartA();
        case 2:
            return object->GetOwnPartB();
        case 9:
            return object->GetOwnPartC();
        default:
            // A holder without a record has none of the record's parts.
            return object->record != nullptr ? RecordPart(object->record, kind) : nullptr;
    }
}

void* ForwardFindPart(PartHolder* object, uint64_t name, int32_t index) {
    return object->FindPart(name, index);
}

const char* EnumName32(int32_t value) {
    // The size is cast to a signed type to match `value`: 31 gives the last name, while -1 and 32
    // give "unknown".
    if (value < 0 || value >= static_cast<int32_t>(std::size(kValueNames))) return "unknown";
    return kValueNames[value];
}
