/*
 * Fills event records, turns them into queue messages and holds the recorder's listener. Init sets
 * the first four arguments, AddArg appends more, Post copies them into a message, and Destroy lets
 * go of what the values own.
 */
#include "engine/events/event_record.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/assert.h"

void EventRecord::Init(EventRecord* record, const TypedValue& subjectId, const TypedValue& first,
                       const TypedValue& second, const TypedValue& third) {
    const TypedValue* values[] = {&subjectId, &first, &second, &third};
    // Starting from 0 puts the subject id in slot 0 and the other values in 1 to 3, leaving
    // argCount at 4.
    record->argCount = 0;
    for (const TypedValue* value : values) record->args[record->argCount++] = *value;
}

void EventRecord::AddArg(EventRecord* record, const TypedValue& value) {
    if (record->argCount >= kMaxArgs)
        AssertFail("record->argCount < kMaxArgs", "an event record holds at most 16 arguments");
    record->args[record->argCount++] = value;
}

EventArray::EventArray(const void* entries, int32_t count, int32_t entrySize) {
    if (entries == nullptr || count <= 0 || entrySize <= 0) return;
    // Keeps whole entries only: 100 entries of 12 bytes become 256 / 12 = 21, using 252 bytes.
    count_ = count * entrySize <= kCapacity ? count : kCapacity / entrySize;
    std::memcpy(bytes_, entries, static_cast<size_t>(count_) * static_cast<size_t>(entrySize));
}

OwnedRecord* EventArray::Clone() const {
    return new (std::nothrow) EventArray(*this);
}

const EventArray* EventArray::Of(const TypedValue& value) {
    // The tag is tested first because only an Owned value's record may be cast to OwnedRecord; the
    // dynamic cast then turns other owned types into null.
    return value.tag == ValueTag::Owned
               ? dynamic_cast<const EventArray*>(static_cast<OwnedRecord*>(value.GetRecord()))
               : nullptr;
}

namespace EventArg {

// This assigns, so destination must already be a constructed value.
void CopyConstruct(TypedValue* destination, const TypedValue* source) {
    *destination = *source;
}

}  // namespace EventArg

namespace Event {

void Destroy(EventRecord* record) {
    record->value.Reset();
    // Resets every slot, not just the first argCount.
    for (TypedValue& arg : record->args) arg.Reset();
    record->argCount = 0;
}

}  // namespace Event

void EventQueue::Post(EventQueue* queue, int32_t /*zero*/, const EventRecord* record) {
    NamedMessage message;
    message.id = record->key;
    message.sender = record->subject;
    for (int16_t i = 0; i < record->argCount && i < EventRecord::kMaxArgs; ++i)
        message.AddArg(record->args[i]);
    queue->Push(EntityHandle{}, message);
}

namespace {

std::atomic<EventRecordListener*> g_listener{nullptr};
EventRecorder g_recorder;

}  // namespace

EventRecorder* EventRecorder::Get() {
    return &g_recorder;
}

EventRecordListener* EventRecorder::GetListener(const EventRecorder* recorder) {
    return recorder != nullptr ? g_listener.load(std::memory_order_acquire) : nullptr;
}

void EventRecorder::SetListener(EventRecorder* recorder, EventRecordListener* listener) {
    // The release store pairs with the acquire load in GetListener, so a thread that sees the
    // listener also sees it fully built. The listener isn't owned and must outlive its
    // registration.
    if (recorder != nullptr) g_listener.store(listener, std::memory_order_release);
}
