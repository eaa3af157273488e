#pragma once

// The engine's log output: a default sink and five extra sinks that start-up switches add,
// each with an optional record filter; the command-line hand-over to the output parser;
// and the two output text slots of thirteen optional entries each. Headless, a sink keeps
// what it was given so a caller can read it back.

#include <cstddef>
#include <cstdint>
#include <optional>

// One key and value of an output record's key list; a list ends at key 0.
struct OutputKeyValue {
    uint32_t key;
    uint64_t value;
};

// A log output record: its own value of one kind, a key list, and the fields a sink reads.
struct OutputRecord {
    static constexpr int32_t kFieldCount = 16;

    uint32_t kind;
    uint64_t value;
    const OutputKeyValue* keys;  // may be null
    std::optional<uint64_t> fields[kFieldCount];
    bool finalFieldSet;  // set by the final setter, which closes the record
};

// Stores a field of the record (none clears it); out-of-range fields are ignored.
void SetOutputField(OutputRecord* record, int32_t field, std::optional<uint64_t> value);
// The same, for the last field a filter writes: it also marks the record complete.
void SetOutputFieldFinal(OutputRecord* record, int32_t field, std::optional<uint64_t> value);

using OutputFilter = void (*)(OutputRecord* record);

struct OutputSink {
    bool added;
    OutputFilter filter;
};

// What the output configuration call was given.
struct OutputConfiguration {
    const char* name;
    void* record;
};

// What the output parser was handed.
struct OutputParserCall {
    int32_t argumentCount;
    char** arguments;
    const char* category;
    int32_t level;
    bool enabled;
    bool echo;
};

namespace OutputSinks {

constexpr int32_t kExtraSinkCount = 5;

void Configure(const char* name, void* record);
OutputConfiguration Configuration();

OutputSink* Default();
// The extra sink of index 1 to 5, or null.
OutputSink* Extra(int32_t index);
void InstallFilter(OutputSink* sink, OutputFilter filter);
// Adds the sink, with the filter or none.
void Add(OutputSink* sink, OutputFilter filter);

void ParseCommandLine(int32_t argumentCount, char** arguments, const char* category, int32_t level,
                      bool enabled, bool echo);
// Null until the parser was called.
const OutputParserCall* LastParserCall();

// Asks the sinks to write each line through at once; counted.
void RequestSync();
int32_t SyncRequests();

// The byte the engine sets while output waits to be configured.
uint8_t& OutputPending();

// Back to the start: no sink added, no filter, nothing configured.
void Reset();

}  // namespace OutputSinks

// An output text slot: a text and thirteen entries that may hold a value.
struct OutputTextSlot {
    static constexpr size_t kTextCapacity = 64;
    static constexpr int32_t kEntryCount = 13;

    char text[kTextCapacity];
    std::optional<int64_t> entries[kEntryCount];
};

namespace OutputTextSlots {

// Slot 1 or 2, or null.
OutputTextSlot* Get(int32_t slot);
// Copies the text, cut to fit.
void SetText(OutputTextSlot* slot, const char* text);
// Entries out of range are ignored; none clears one.
void SetEntry(OutputTextSlot* slot, int32_t entry, std::optional<int64_t> value);
void Reset();

}  // namespace OutputTextSlots

// Log categories: the engine knows some by id (0 to 31) and names them; a mask disables
// some of them.
namespace LogCategories {

// The category's name, or null when the engine does not know it.
const char* Name(int32_t category);
uint32_t DisabledMask();
void SetDisabledMask(uint32_t mask);
// Whether the category mask applies at all (handed over once the store platform started).
void SetMaskEnabled(bool enabled);
bool IsMaskEnabled();
void Reset();

}  // namespace LogCategories
