#pragma once

// Named messages: a 64-bit id, a sender, up to sixteen typed arguments and one typed result.
// SendNamedMessage delivers at once and the handler's answer lands in the caller's result;
// QueueNamedMessage, PostNamedMessage and EventQueue::PostNamed copy the message and deliver
// it when the queue is pumped, in queue order.

#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// A record a value can own: the value keeps its own clone and releases it with itself.
class OwnedRecord {
public:
    virtual ~OwnedRecord() = default;
    // A new copy, or null when memory ran out.
    virtual OwnedRecord* Clone() const = 0;
    // Destroys and frees this copy.
    virtual void Release() = 0;
};

namespace ValueTag {
constexpr int32_t None = 0;
constexpr int32_t Bool = 1;
constexpr int32_t Int32 = 2;
constexpr int32_t Int = 3;
constexpr int32_t Float = 6;
constexpr int32_t Key = 7;
constexpr int32_t EntityId = 10;
constexpr int32_t Handle = 11;      // an entity handle: its slot and id
constexpr int32_t Record = 13;      // record, handle or pointer
constexpr int32_t OwnedBlock = 14;  // the value owns a 16-byte block
constexpr int32_t Vector = 15;
constexpr int32_t MessageRecord = 23;
constexpr int32_t Owned = 24;  // the value owns a clone of the record
}  // namespace ValueTag

// 16 bytes: a 12-byte payload and the type tag in the last 32 bits.
struct TypedValue {
    alignas(8) uint8_t payload[12] = {};
    int32_t tag = ValueTag::None;

    TypedValue() = default;
    TypedValue(const TypedValue& other);
    TypedValue& operator=(const TypedValue& other);
    // A move hands an owned record over and leaves the source empty.
    TypedValue(TypedValue&& other) noexcept;
    TypedValue& operator=(TypedValue&& other) noexcept;
    ~TypedValue();

    static TypedValue MakeBool(bool value);
    static TypedValue MakeInt(int32_t value);
    static TypedValue MakeFloat(float value);
    static TypedValue MakeKey(uint64_t value, int32_t tag = ValueTag::Key);
    static TypedValue MakePointer(const void* pointer, int32_t tag = ValueTag::Record);
    static TypedValue MakeVector(const Vec4& vector);
    static TypedValue MakeHandle(const EntityHandle& handle);

    // The heap tag the 16-byte blocks of tag-14 values are taken with.
    static constexpr int32_t kOwnedBlockHeap = 18;
    static constexpr size_t kOwnedBlockSize = 16;
    // Tag 14 holding a new 16-byte copy of `bytes`; a failed allocation leaves a null block
    // under the tag. A copy of the value copies the block; the value frees its block.
    static TypedValue MakeOwnedBlock(const void* bytes);
    // The block of a tag-14 value (null for a failed allocation or another tag).
    const void* GetOwnedBlock() const { return tag == ValueTag::OwnedBlock ? GetPointer() : nullptr; }

    // Stores a clone of the record (tag 24); an empty value when cloning failed.
    static void Assign(TypedValue* value, const OwnedRecord* record);
    // Stores the record itself under tag 24 without owning it, for a delivery that ends before
    // the record does and whose handlers write into it. A copy of the value owns a clone, since
    // a copy may outlive the record.
    static void Lend(TypedValue* value, OwnedRecord* record);
    // Stores raw payload bytes (at most 12) under a tag.
    static void Assign(TypedValue* value, const void* bytes, size_t size, int32_t tag);

    bool IsEmpty() const { return tag == ValueTag::None; }
    // Raw reads of the payload's first bytes, whatever the tag.
    bool GetBool() const { return payload[0] != 0; }
    int32_t GetInt() const { return Read<int32_t>(); }
    float GetFloat() const { return Read<float>(); }
    uint64_t GetKey() const { return Read<uint64_t>(); }
    void* GetPointer() const { return Read<void*>(); }
    // The record a tag-13 or tag-24 value refers to.
    void* GetRecord() const { return GetPointer(); }
    Vec4 GetVector() const;
    uint8_t LowByte() const { return payload[0]; }

    // Drops an owned record and makes the value empty.
    void Reset();

private:
    template <typename T>
    T Read() const {
        T value;
        std::memcpy(&value, payload, sizeof(T));
        return value;
    }
};
static_assert(sizeof(TypedValue) == 16);

// The engine's shared empty value: what a missing argument reads as.
const TypedValue& EmptyTypedValue();

constexpr int32_t kMaxMessageArgs = 16;

struct NamedMessage {
    uint64_t id = 0;
    EntityHandle sender;
    TypedValue result;  // tag 0 means no answer yet
    TypedValue args[kMaxMessageArgs];
    int16_t argCount = 0;

    // Argument i, or the empty value when i is not below argCount.
    const TypedValue& Arg(int32_t i) const;
    // Appends an argument; false (and nothing stored) when the message already holds 16.
    bool AddArg(const TypedValue& value);
    // Fills arguments from four, counting up to the last one that is not empty.
    void SetFourArgs(const TypedValue& a1, const TypedValue& a2, const TypedValue& a3, const TypedValue& a4);
};

// Typed argument reads with a call-site default for a missing or mistyped value.
namespace EventArg {
bool GetBool(const TypedValue& value, bool fallback);
float GetFloat(const TypedValue& value, float fallback);
int32_t GetInt32(const TypedValue& value, int32_t fallback);
uint64_t* GetInt(const TypedValue& value, uint64_t* out, uint64_t fallback);
Vec4* GetVector(const TypedValue& value, Vec4* out, const Vec4& fallback);
void* GetObject(const TypedValue& value);
// The handle held in the payload's first 12 bytes (slot, then id), whatever the tag.
EntityHandle* GetHandle(const TypedValue& value, EntityHandle* out);
void SetObject(TypedValue* value, const void* object);
}  // namespace EventArg

// A listener for messages sent or posted without a target.
using NamedMessageListener = void (*)(void* context, NamedMessage* message);
void RegisterNamedMessageListener(uint64_t messageId, NamedMessageListener listener, void* context);
void UnregisterNamedMessageListener(uint64_t messageId, NamedMessageListener listener, void* context);
void ResetNamedMessageListeners();

// Hands a built message to the target's handler at once, or to the listeners of its id
// when there is no target. A stale target receives nothing.
void DeliverNamedMessage(WorldEntity* target, NamedMessage* message);

// Synchronous: builds the message, delivers it to the target (or to the listeners of the
// id for an empty target) and copies the handler's answer into *out. Returns out.
TypedValue* SendNamedMessage(TypedValue* out, const EntityHandle& target, uint64_t messageId,
                             const EntityHandle& sender, const TypedValue& a1 = EmptyTypedValue(),
                             const TypedValue& a2 = EmptyTypedValue(),
                             const TypedValue& a3 = EmptyTypedValue(),
                             const TypedValue& a4 = EmptyTypedValue());

struct EventRecord;

// A queue of copied messages delivered in order when pumped.
class EventQueue {
public:
    // Copies the message for later delivery to the recipient (empty: the id's listeners).
    void Push(const EntityHandle& recipient, const NamedMessage& message);
    // Delivers the messages queued before this call, oldest first; messages queued while it
    // runs wait for the next pump. Returns the number delivered.
    int32_t Pump();
    size_t Size() const;
    void Clear();

    // Queues a copy of a message someone else received, for the listeners of its id.
    static void ForwardMessage(EventQueue* queue, const NamedMessage& message);
    // Queues a copy of an event record (engine/events/event_record.h) for the listeners of its
    // key, with its arguments and its subject as sender.
    static void Post(EventQueue* queue, int32_t zero, const EventRecord* record);
    // Posts a named event (no recipient) with four arguments.
    static void PostNamed(EventQueue* queue, uint64_t eventId, const TypedValue& a1 = EmptyTypedValue(),
                          const TypedValue& a2 = EmptyTypedValue(), const TypedValue& a3 = EmptyTypedValue(),
                          const TypedValue& a4 = EmptyTypedValue());
    // The same for one recipient: delivered to it alone (an empty handle: the id's listeners).
    static void PostNamedTo(EventQueue* queue, const EntityHandle& recipient, uint64_t eventId,
                            const TypedValue& a1 = EmptyTypedValue(),
                            const TypedValue& a2 = EmptyTypedValue(),
                            const TypedValue& a3 = EmptyTypedValue(),
                            const TypedValue& a4 = EmptyTypedValue());

private:
    struct Entry {
        EntityHandle recipient;
        NamedMessage message;
    };
    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
};

// The engine's global message queue, pumped once per frame.
EventQueue* GetGlobalMessageQueue();
// Developer events for the listeners of developer tools, pumped with the global queue.
EventQueue* GetDebugEventQueue();

void QueueNamedMessage(const EntityHandle& sender, EventQueue* queue, uint64_t messageId,
                       const EntityHandle& recipient, const TypedValue& a1 = EmptyTypedValue(),
                       const TypedValue& a2 = EmptyTypedValue(), const TypedValue& a3 = EmptyTypedValue(),
                       const TypedValue& a4 = EmptyTypedValue());
void PostNamedMessage(const EntityHandle& sender, EventQueue* queue, uint64_t messageId,
                      const EntityHandle& recipient, const TypedValue& a1 = EmptyTypedValue(),
                      const TypedValue& a2 = EmptyTypedValue(), const TypedValue& a3 = EmptyTypedValue(),
                      const TypedValue& a4 = EmptyTypedValue());
