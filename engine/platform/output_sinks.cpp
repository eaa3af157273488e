/*
 * Keeps the log output's settings in file-level variables and hands them back on request; nothing
 * here writes any output or runs a filter. Sinks and text slots are given out as pointers into
 * fixed arrays, which callers then pass to the setters. The sinks, the text slots and the log
 * categories each have their own Reset, and none of these clears another's state.
 */
#include "engine/platform/output_sinks.h"

#include <cstring>

namespace {

OutputSink g_default = {};
OutputSink g_extra[OutputSinks::kExtraSinkCount] = {};
OutputConfiguration g_configuration = {};
OutputParserCall g_parserCall = {};
bool g_parserCalled = false;
uint8_t g_outputPending = 1;
int32_t g_syncRequests = 0;
OutputTextSlot g_textSlots[2] = {};

}  // namespace

void SetOutputField(OutputRecord* record, int32_t field, std::optional<uint64_t> value) {
    if (field < 0 || field >= OutputRecord::kFieldCount) return;
    record->fields[field] = value;
}

// The record is marked complete even when the field is out of range and nothing was stored.
void SetOutputFieldFinal(OutputRecord* record, int32_t field, std::optional<uint64_t> value) {
    SetOutputField(record, field, value);
    record->finalFieldSet = true;
}

namespace OutputSinks {

void Configure(const char* name, void* record) {
    g_configuration = OutputConfiguration{name, record};
}

OutputConfiguration Configuration() {
    return g_configuration;
}

OutputSink* Default() {
    return &g_default;
}

OutputSink* Extra(int32_t index) {
    if (index < 1 || index > kExtraSinkCount) return nullptr;
    // Callers count from 1 and the array from 0: index 5 is g_extra[4], while 0 and 6 give null.
    return &g_extra[index - 1];
}

void InstallFilter(OutputSink* sink, OutputFilter filter) {
    sink->filter = filter;
}

void Add(OutputSink* sink, OutputFilter filter) {
    sink->added = true;
    sink->filter = filter;
}

void ParseCommandLine(int32_t argumentCount, char** arguments, const char* category, int32_t level,
                      bool enabled, bool echo) {
    // Only the pointers are kept, so the arguments and the category text must outlive any later
    // reading through LastParserCall.
    g_parserCall = OutputParserCall{argumentCount, arguments, category, level, enabled, echo};
    g_parserCalled = true;
}

const OutputParserCall* LastParserCall() {
    // The address is the same after each call, so a pointer held by a caller shows the newest
    // hand-over.
    return g_parserCalled ? &g_parserCall : nullptr;
}

void RequestSync() {
    ++g_syncRequests;
}

int32_t SyncRequests() {
    return g_syncRequests;
}

uint8_t& OutputPending() {
    return g_outputPending;
}

void Reset() {
    g_default = {};
    for (OutputSink& sink : g_extra) sink = {};
    g_configuration = {};
    g_parserCall = {};
    g_parserCalled = false;
    g_outputPending = 1;
    g_syncRequests = 0;
}

}  // namespace OutputSinks

namespace OutputTextSlots {

OutputTextSlot* Get(int32_t slot) {
    if (slot < 1 || slot > 2) return nullptr;
    return &g_textSlots[slot - 1];
}

void SetText(OutputTextSlot* slot, const char* text) {
    // Copies at most 63 characters and fills the rest with zeros. A text of 63 or more gets no
    // terminator from strncpy, so the next line sets it.
    std::strncpy(slot->text, text, OutputTextSlot::kTextCapacity - 1);
    slot->text[OutputTextSlot::kTextCapacity - 1] = '\0';
}

void SetEntry(OutputTextSlot* slot, int32_t entry, std::optional<int64_t> value) {
    if (entry < 0 || entry >= OutputTextSlot::kEntryCount) return;
    slot->entries[entry] = value;
}

void Reset() {
    for (OutputTextSlot& slot : g_textSlots) slot = {};
}

}  // namespace OutputTextSlots

namespace {

struct CategoryName {
    int32_t category;
    const char* name;
};

constexpr CategoryName kCategoryNames[] = {
    {0, "general"}, {2, "memory"}, {4, "render"},  {11, "streaming"},
    {13, "audio"},  {14, "ai"},    {15, "script"},
};

uint32_t g_disabledMask = 0;
bool g_maskEnabled = false;

}  // namespace

namespace LogCategories {

// The known ids have gaps, hence a search and not an index: 2 gives "memory", 3 gives null.
const char* Name(int32_t category) {
    for (const CategoryName& known : kCategoryNames) {
        if (known.category == category) return known.name;
    }
    return nullptr;
}

// Returns the stored mask whether or not it is enabled; a caller has to ask IsMaskEnabled as well.
uint32_t DisabledMask() {
    return g_disabledMask;
}

void SetDisabledMask(uint32_t mask) {
    g_disabledMask = mask;
}

void SetMaskEnabled(bool enabled) {
    g_maskEnabled = enabled;
}

bool IsMaskEnabled() {
    return g_maskEnabled;
}

void Reset() {
    g_disabledMask = 0;
    g_maskEnabled = false;
}

}  // namespace LogCategories
