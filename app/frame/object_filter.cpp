/*
 * Answers the engine's question for one object by running the checks in a fixed order, from index
 * to value pairs, and stopping at the first refusal. The file-level switches are read afresh on
 * each call, and a switch that is off makes its check pass. The two label checks both filter and
 * draw, and they come after the index, record, selection and tag checks, so an object refused
 * there gets no label.
 */
#include "app/frame/object_filter.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "engine/core/fixed_string.h"
#include "engine/core/log.h"
#include "engine/render/debug_draw.h"
#include "engine/world/developer_selection.h"
#include "engine/world/object_records.h"

int32_t objectFilterIndex = -1;
uint8_t requireSelected = 0;
uint8_t tagFilterA = 0;
uint8_t tagFilterB = 0;
uint8_t tagFilterC = 0;
uint8_t labelNames = 0;
uint8_t labelKey = 0;
float labelDistance = kDefaultLabelDistance;
uint8_t requirePairBC = 0;
uint8_t requireAOrPair = 0;

namespace {

// A named reference: the key pair, resolved to the record each time it is read.
struct SwitchRecordReference {
    uint64_t firstKey;
    uint64_t secondKey;
};

constexpr const char* kLabelFormats[4] = {"%s ", "(%s) ", "[%s] ", "<%s>"};
// Subtracted from the position when drawn, so the name label lands at y + 0.5 and the key label at
// y + 1, which keeps the two apart.
const Vec4 kNameLabelOffset = {0.0f, -0.5f, 0.0f, 0.0f};
const Vec4 kKeyLabelOffset = {0.0f, -1.0f, 0.0f, 0.0f};
constexpr uint32_t kLabelColour = 0xffffffffu;

// The first caller fills the pair and concurrent callers wait for it. Only the keys are kept, so
// the record itself may appear or change later.
const SwitchRecordReference& FilterRecord() {
    static std::once_flag once;
    static SwitchRecordReference reference = {};
    std::call_once(once, [] { reference = {kFilterRecordKeys[0], kFilterRecordKeys[1]}; });
    return reference;
}

// A named value of the object; a missing table or key reads as 0.
uint64_t ReadNamedValue(const EngineObjectRecord* record, uint64_t key) {
    // Callers cannot tell a missing value from a stored 0; both count as not set.
    if (record == nullptr || record->properties == nullptr) return 0;
    return ReadPropertyValue(FindProperty(record->properties, key, 0));
}

bool PassesIndex(const EngineObjectRecord* record, uint32_t index) {
    if (objectFilterIndex < 0) return true;
    // The cast is reached only for 0 or above, so -1 never turns into a huge index. With the
    // switch at 3, object 3 goes on to the later checks and object 4 is refused.
    if (index != static_cast<uint32_t>(objectFilterIndex)) return false;
    Log::Begin(2);
    Log::Printf("object filter: keeping object %u '%s' (filtered by index)", index,
                record != nullptr && record->name != nullptr ? record->name : "");
    return true;
}

bool PassesFilterRecord(const EngineObjectRecord* record) {
    const SwitchRecordReference& reference = FilterRecord();
    const NamedSwitchRecord* filter = NamedSwitchRecords::Resolve(reference.firstKey, reference.secondKey);
    if (filter == nullptr || filter->on == 0) return true;
    if (record == nullptr || record->properties == nullptr) return false;
    // Presence is enough here: a property stored with value 0 still passes, unlike in the checks
    // that use ReadNamedValue.
    return FindProperty(record->properties, kFilterRecordValueKey, 0) != nullptr;
}

// Switches that are on must all be met, but the third accepts either of its two tags.
bool PassesTags(const EngineObjectRecord* record) {
    if (tagFilterA != 0 && !ObjectHasTag(record, kTagA)) return false;
    if (tagFilterB != 0 && !ObjectHasTag(record, kTagB)) return false;
    if (tagFilterC != 0 && !ObjectHasTag(record, kTagC1) && !ObjectHasTag(record, kTagC2)) return false;
    return true;
}

// Joins the values that are set in key order. With only the first and third set, to "door" and
// "red", the label is "door [red] ". An object with none of the four is refused.
bool PassesLabelNames(const EngineObjectRecord* record) {
    FixedString256 label;
    for (int32_t i = 0; i < 4; ++i) {
        uint64_t value = ReadNamedValue(record, kLabelNameKeys[i]);
        if (value == 0) continue;
        const char* text = ObjectNames::Text(value);
        char number[24];
        if (text == nullptr) {
            // A value without known text is shown as 16 hex digits, which fit the buffer with
            // their terminator. The buffer lasts for one pass, so the text must be appended before
            // the pass ends.
            std::snprintf(number, sizeof(number), "%016" PRIx64, value);
            text = number;
        }
        label.AppendFormat(kLabelFormats[i], text);
    }
    if (label.Length() == 0) return false;
    if (record->position == nullptr) return true;
    Vec4 offset = *record->position - ViewPositions::Get(0);
    // Compares squares to avoid a root: at the default 50 the limit is 2500, so an object 30 away
    // (900) is labelled and one exactly 50 away is not. Distance decides only the drawing; the
    // object is accepted either way.
    if (Dot3(offset, offset) < labelDistance * labelDistance) {
        DebugDraw::Text(*record->position - kNameLabelOffset, label.Text(), kLabelColour);
    }
    return true;
}

// Unlike the name label, this one is drawn at any distance.
bool PassesLabelKey(const EngineObjectRecord* record) {
    uint64_t value = ReadNamedValue(record, kLabelValueKey);
    if (value == 0) return false;
    if (record->position == nullptr) return true;
    FixedString256 label;
    label.Format("%016" PRIx64, value);
    DebugDraw::Text(*record->position - kKeyLabelOffset, label.Text(), kLabelColour);
    return true;
}

// With only requireAOrPair on, B set and A and C at 0 is refused, while B and C both set is
// accepted. requirePairBC takes no account of A.
bool PassesValuePairs(const EngineObjectRecord* record) {
    if (requirePairBC == 0 && requireAOrPair == 0) return true;
    bool a = ReadNamedValue(record, kValueKeyA) != 0;
    bool pair = ReadNamedValue(record, kValueKeyB) != 0 && ReadNamedValue(record, kValueKeyC) != 0;
    if (requirePairBC != 0 && !pair) return false;
    if (requireAOrPair != 0 && !a && !pair) return false;
    return true;
}

}  // namespace

bool ObjectFilterCallback(const EngineObjectRecord* record, uint32_t index) {
    if (!PassesIndex(record, index)) return false;
    if (!PassesFilterRecord(record)) return false;
    if (requireSelected != 0 &&
        (record == nullptr || !DebugContext::IsSelected(GetDebugContext(), record->objectId))) {
        return false;
    }
    if (!PassesTags(record)) return false;
    if (labelNames != 0 && (record == nullptr || !PassesLabelNames(record))) return false;
    if (labelKey != 0 && (record == nullptr || !PassesLabelKey(record))) return false;
    return PassesValuePairs(record);
}

// Repeats the starting values above; a new switch has to be added here too or it outlives a reset.
void ResetObjectFilterSwitches() {
    objectFilterIndex = -1;
    requireSelected = 0;
    tagFilterA = 0;
    tagFilterB = 0;
    tagFilterC = 0;
    labelNames = 0;
    labelKey = 0;
    labelDistance = kDefaultLabelDistance;
    requirePairBC = 0;
    requireAOrPair = 0;
}
