#pragma once

// An event about one entity as the engine queues and records it: its key, the entity it is
// about, a value and up to sixteen typed arguments. The queue keeps a copy; the recorder's
// listener sees the record while it is posted.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/messages.h"

struct EventRecord {
    static constexpr int32_t kMaxArgs = kMaxMessageArgs;

    uint64_t key = 0;
    EntityHandle subject;
    TypedValue value;
    TypedValue args[kMaxArgs];
    int16_t argCount = 0;

    // The arguments become the subject-id value and the first three values, in this order.
    static void Init(EventRecord* record, const TypedValue& subjectId, const TypedValue& first,
                     const TypedValue& second, const TypedValue& third);
    // Appends an argument; a record already holding kMaxArgs is a failed check, and the
    // argument is dropped.
    static void AddArg(EventRecord* record, const TypedValue& value);
};

// An array argument: entries of a fixed size copied into a block the value owns (tag 24), so
// every copy of an event holds its own and a destroyed record frees only its own.
class EventArray final : public OwnedRecord {
public:
    static constexpr int32_t kCapacity = 256;  // bytes
    // count entries of `entrySize` bytes from `entries`; cut at the capacity.
    EventArray(const void* entries, int32_t count, int32_t entrySize);
    OwnedRecord* Clone() const override;
    void Release() override { delete this; }
    int32_t Count() const { return count_; }
    const uint8_t* Data() const { return bytes_; }
    // The array a value holds, or null for any other value.
    static const EventArray* Of(const TypedValue& value);

private:
    int32_t count_ = 0;
    uint8_t bytes_[kCapacity] = {};
};

namespace EventArg {
// Makes the value at `destination` a copy of `source`, as a record's values start.
void CopyConstruct(TypedValue* destination, const TypedValue* source);
}  // namespace EventArg

namespace Event {
// Ends the record: its values let go of what they own.
void Destroy(EventRecord* record);
}  // namespace Event

// What hears recorded events.
class EventRecordListener {
public:
    virtual ~EventRecordListener() = default;
    virtual void OnEvent(const EventRecord* record, int32_t zero) = 0;
};

// The engine's event recorder: at most one listener, set by the developer tools.
class EventRecorder {
public:
    // The recorder; null while recording is not available.
    static EventRecorder* Get();
    static EventRecordListener* GetListener(const EventRecorder* recorder);
    static void SetListener(EventRecorder* recorder, EventRecordListener* listener);
};
