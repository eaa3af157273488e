/*
 * Implements tagged 16-byte values, the messages built from them, and their delivery, at once or
 * through a queue. Both routes end in DeliverNamedMessage, which calls either one entity or the
 * listeners registered for the message's id. Values own what their tag says they own, so copying a
 * message clones its records and blocks, while moving it only hands pointers over. The listener
 * table and each queue have their own mutex, released before any handler runs, so handlers can
 * send, queue or register again.
 */
#include "engine/world/messages.h"

#include "engine/memory/memory.h"
#include "engine/world/spawn_attachments.h"

#include <vector>

// ---- values ----

namespace {

const HeapTag kOwnedBlockTag{TypedValue::kOwnedBlockHeap, 0};

// Reads a full kOwnedBlockSize bytes from the source, whatever the caller's object is. Gives null
// when the allocation fails.
void* CopyBlock(const void* bytes) {
    void* block = MemAllocTagged(TypedValue::kOwnedBlockSize, &kOwnedBlockTag);
    if (block != nullptr) std::memcpy(block, bytes, TypedValue::kOwnedBlockSize);
    return block;
}

// Stores the pointer, not the bytes, and sets the tag even for a null block. It releases nothing,
// so the value must hold nothing owned beforehand.
void StoreBlock(TypedValue* value, void* block) {
    std::memcpy(value->payload, &block, sizeof(block));
    value->tag = ValueTag::OwnedBlock;
}

// A lent record's value marks the payload byte after the pointer; the record is not its own.
constexpr size_t kLentMark = sizeof(void*);

// With 8-byte pointers the mark is payload[8], inside the 12-byte payload. An owned clone reads as
// not lent because Reset zeroes that byte before the pointer is stored.
bool IsLent(const TypedValue* value) {
    return value->tag == ValueTag::Owned && value->payload[kLentMark] != 0;
}

// Frees what the value owns but leaves payload and tag as they were, so a caller must overwrite
// both or be destroying the value; otherwise a second call would release the same pointer again.
void ReleaseOwned(TypedValue* value) {
    if (value->tag == ValueTag::OwnedBlock) {
        MemFreeTagged(value->GetPointer(), TypedValue::kOwnedBlockSize, &kOwnedBlockTag);
        return;
    }
    if (value->tag != ValueTag::Owned || IsLent(value)) return;
    if (auto* record = static_cast<OwnedRecord*>(value->GetPointer())) record->Release();
}

// Copies other into value; an owned record or block is cloned so each value owns its own copy.
void CopyInto(TypedValue* value, const TypedValue& other) {
    // A lent record takes this path too: it is cloned and the mark is not copied, so the copy
    // releases its clone while the lender keeps the original.
    if (other.tag == ValueTag::Owned) {
        TypedValue::Assign(value, static_cast<const OwnedRecord*>(other.GetPointer()));
        return;
    }
    if (other.tag == ValueTag::OwnedBlock) {
        const void* bytes = other.GetOwnedBlock();
        StoreBlock(value, bytes != nullptr ? CopyBlock(bytes) : nullptr);
        return;
    }
    std::memcpy(value->payload, other.payload, sizeof(value->payload));
    value->tag = other.tag;
}

}  // namespace

// The default member initialisers have already made this value empty, so the Reset inside Assign
// finds nothing to release.
TypedValue::TypedValue(const TypedValue& other) {
    CopyInto(this, other);
}

TypedValue& TypedValue::operator=(const TypedValue& other) {
    // Without this check Reset would destroy the record or block that is about to be copied.
    if (this == &other) return *this;
    Reset();
    CopyInto(this, other);
    return *this;
}

TypedValue::TypedValue(TypedValue&& other) noexcept {
    std::memcpy(payload, other.payload, sizeof(payload));
    tag = other.tag;
    // Emptying the source keeps its destructor from releasing the pointer that just moved. The
    // lent mark travels with the payload, so a moved lent value is still lent.
    std::memset(other.payload, 0, sizeof(other.payload));
    other.tag = ValueTag::None;
}

TypedValue& TypedValue::operator=(TypedValue&& other) noexcept {
    if (this == &other) return *this;
    Reset();
    std::memcpy(payload, other.payload, sizeof(payload));
    tag = other.tag;
    std::memset(other.payload, 0, sizeof(other.payload));
    other.tag = ValueTag::None;
    return *this;
}

TypedValue::~TypedValue() {
    ReleaseOwned(this);
}

void TypedValue::Reset() {
    ReleaseOwned(this);
    std::memset(payload, 0, sizeof(payload));
    tag = ValueTag::None;
}

// Reset zeroes the payload first, so a short value leaves clean bytes behind it: a 4-byte int
// fills bytes 0 to 3 and bytes 4 to 11 stay zero. Sizes above 12 are cut to 12.
void TypedValue::Assign(TypedValue* value, const void* bytes, size_t size, int32_t tag) {
    value->Reset();
    std::memcpy(value->payload, bytes, size < sizeof(value->payload) ? size : sizeof(value->payload));
    value->tag = tag;
}

void TypedValue::Assign(TypedValue* value, const OwnedRecord* record) {
    value->Reset();
    OwnedRecord* copy = record != nullptr ? record->Clone() : nullptr;
    if (copy == nullptr) return;
    std::memcpy(value->payload, &copy, sizeof(copy));
    value->tag = ValueTag::Owned;
}

// The mark makes ReleaseOwned skip this record, so the record must stay alive for as long as the
// value, or anything it is moved into, is read.
void TypedValue::Lend(TypedValue* value, OwnedRecord* record) {
    value->Reset();
    if (record == nullptr) return;
    std::memcpy(value->payload, &record, sizeof(record));
    value->payload[kLentMark] = 1;
    value->tag = ValueTag::Owned;
}

TypedValue TypedValue::MakeOwnedBlock(const void* bytes) {
    TypedValue v;
    StoreBlock(&v, CopyBlock(bytes));
    return v;
}

TypedValue TypedValue::MakeBool(bool value) {
    TypedValue v;
    v.payload[0] = value ? 1 : 0;
    v.tag = ValueTag::Bool;
    return v;
}

TypedValue TypedValue::MakeInt(int32_t value) {
    TypedValue v;
    Assign(&v, &value, sizeof(value), ValueTag::Int);
    return v;
}

TypedValue TypedValue::MakeFloat(float value) {
    TypedValue v;
    Assign(&v, &value, sizeof(value), ValueTag::Float);
    return v;
}

TypedValue TypedValue::MakeKey(uint64_t value, int32_t tag) {
    TypedValue v;
    Assign(&v, &value, sizeof(value), tag);
    return v;
}

TypedValue TypedValue::MakePointer(const void* pointer, int32_t tag) {
    TypedValue v;
    Assign(&v, &pointer, sizeof(pointer), tag);
    return v;
}

// Only x, y and z fit in the payload. GetVector puts 0 in w, so (1, 2, 3, 1) comes back as (1, 2,
// 3, 0).
TypedValue TypedValue::MakeVector(const Vec4& vector) {
    const float xyz[3] = {vector.x, vector.y, vector.z};
    TypedValue v;
    Assign(&v, xyz, sizeof(xyz), ValueTag::Vector);
    return v;
}

// Packs the slot, then the id straight after it; EventArg::GetHandle reads the same two offsets,
// so the layouts must change together.
TypedValue TypedValue::MakeHandle(const EntityHandle& handle) {
    TypedValue v;
    std::memcpy(v.payload, &handle.slot, sizeof(handle.slot));
    std::memcpy(v.payload + sizeof(handle.slot), &handle.id, sizeof(handle.id));
    v.tag = ValueTag::Handle;
    return v;
}

Vec4 TypedValue::GetVector() const {
    float xyz[3];
    std::memcpy(xyz, payload, sizeof(xyz));
    return Vec4{xyz[0], xyz[1], xyz[2], 0.0f};
}

const TypedValue& EmptyTypedValue() {
    static const TypedValue empty;
    return empty;
}

// ---- messages ----

const TypedValue& NamedMessage::Arg(int32_t i) const {
    // argCount is a public field, so the index is also checked against the array's size.
    if (i < 0 || i >= argCount || i >= kMaxMessageArgs) return EmptyTypedValue();
    return args[i];
}

bool NamedMessage::AddArg(const TypedValue& value) {
    if (argCount >= kMaxMessageArgs) return false;
    args[argCount++] = value;
    return true;
}

// Empty arguments in the middle keep their place: with a1 and a3 set, argCount is 3 and Arg(1)
// reads as empty. Each argument is copied, so a lent record arrives as a clone and a handler's
// writes do not reach the lender's record.
void NamedMessage::SetFourArgs(const TypedValue& a1, const TypedValue& a2, const TypedValue& a3,
                               const TypedValue& a4) {
    const TypedValue* four[4] = {&a1, &a2, &a3, &a4};
    argCount = 0;
    for (int16_t i = 0; i < 4; ++i) {
        args[i] = *four[i];
        if (!four[i]->IsEmpty()) argCount = static_cast<int16_t>(i + 1);
    }
}

namespace EventArg {

bool GetBool(const TypedValue& value, bool fallback) {
    return value.tag == ValueTag::Bool ? value.GetBool() : fallback;
}

float GetFloat(const TypedValue& value, float fallback) {
    if (value.tag == ValueTag::Float) return value.GetFloat();
    if (value.tag == ValueTag::Int) return static_cast<float>(value.GetInt());
    return fallback;
}

// A bool reads as 1 or 0, but a float is not converted and gives the fallback.
int32_t GetInt32(const TypedValue& value, int32_t fallback) {
    if (value.tag == ValueTag::Int || value.tag == 2) return value.GetInt();
    if (value.tag == ValueTag::Bool) return value.GetBool() ? 1 : 0;
    return fallback;
}

// Signed ints are widened with their sign, so -1 becomes 0xFFFFFFFFFFFFFFFF rather than
// 0xFFFFFFFF.
uint64_t* GetInt(const TypedValue& value, uint64_t* out, uint64_t fallback) {
    if (value.tag == ValueTag::Key || value.tag == ValueTag::EntityId) {
        *out = value.GetKey();
    } else if (value.tag == ValueTag::Int || value.tag == 2) {
        *out = static_cast<uint64_t>(static_cast<int64_t>(value.GetInt()));
    } else {
        *out = fallback;
    }
    return out;
}

Vec4* GetVector(const TypedValue& value, Vec4* out, const Vec4& fallback) {
    *out = value.tag == ValueTag::Vector ? value.GetVector() : fallback;
    return out;
}

// The pointer stays the value's or the lender's; the caller gets no ownership. Lent records carry
// the Owned tag and are returned as well.
void* GetObject(const TypedValue& value) {
    return value.tag == ValueTag::Record || value.tag == ValueTag::Owned ? value.GetPointer() : nullptr;
}

EntityHandle* GetHandle(const TypedValue& value, EntityHandle* out) {
    std::memcpy(&out->slot, value.payload, sizeof(out->slot));
    std::memcpy(&out->id, value.payload + sizeof(out->slot), sizeof(out->id));
    return out;
}

// Stores the bare pointer under the Record tag, which ReleaseOwned ignores, so the value never
// frees the object.
void SetObject(TypedValue* value, const void* object) {
    TypedValue::Assign(value, &object, sizeof(object), 13);
}

}  // namespace EventArg

// ---- listeners and delivery ----

namespace {

struct Listener {
    uint64_t messageId;
    NamedMessageListener listener;
    void* context;
};

struct Listeners {
    std::mutex mutex;
    std::vector<Listener> entries;
};

// Allocated on first use and never deleted, so the table still exists while other statics are
// destroyed at exit.
Listeners& AllListeners() {
    static Listeners* listeners = new Listeners;
    return *listeners;
}

}  // namespace

// Duplicates are kept: a listener registered twice is called twice per message.
void RegisterNamedMessageListener(uint64_t messageId, NamedMessageListener listener, void* context) {
    Listeners& all = AllListeners();
    std::lock_guard<std::mutex> hold(all.mutex);
    all.entries.push_back({messageId, listener, context});
}

// All three parts must match. Only the first match goes, so each registration needs its own
// removal.
void UnregisterNamedMessageListener(uint64_t messageId, NamedMessageListener listener, void* context) {
    Listeners& all = AllListeners();
    std::lock_guard<std::mutex> hold(all.mutex);
    for (auto it = all.entries.begin(); it != all.entries.end(); ++it) {
        if (it->messageId == messageId && it->listener == listener && it->context == context) {
            all.entries.erase(it);
            return;
        }
    }
}

void ResetNamedMessageListeners() {
    Listeners& all = AllListeners();
    std::lock_guard<std::mutex> hold(all.mutex);
    all.entries.clear();
}

void DeliverNamedMessage(WorldEntity* target, NamedMessage* message) {
    // The modifier sees the message first and the entity is called afterwards in any case, with
    // the same message object, so changes made by the first are visible to the second.
    if (target != nullptr) {
        SpawnAttachments::DeliverToModifier(target, message);
        target->HandleMessage(message);
        return;
    }
    // Listeners run outside the lock: a listener may send or register in turn.
    std::vector<Listener> matching;
    {
        Listeners& all = AllListeners();
        std::lock_guard<std::mutex> hold(all.mutex);
        for (const Listener& l : all.entries) {
            if (l.messageId == message->id) matching.push_back(l);
        }
    }
    // This walks a snapshot: a listener removed by an earlier one in this loop is still called.
    // They share one message, so a later listener sees, and can replace, an earlier one's result.
    for (const Listener& l : matching) l.listener(l.context, message);
}

TypedValue* SendNamedMessage(TypedValue* out, const EntityHandle& target, uint64_t messageId,
                             const EntityHandle& sender, const TypedValue& a1, const TypedValue& a2,
                             const TypedValue& a3, const TypedValue& a4) {
    NamedMessage message;
    message.id = messageId;
    message.sender = sender;
    message.SetFourArgs(a1, a2, a3, a4);
    // Tells an empty handle, which means the listeners, from one that no longer resolves. The
    // latter must not reach DeliverNamedMessage as null, or the listeners would get a message
    // meant for one entity; the caller gets an empty result instead.
    const bool hasTarget = target.slot != nullptr || target.id != 0;
    WorldEntity* entity = hasTarget ? target.ResolveAndTouch() : nullptr;
    if (!hasTarget || entity != nullptr) DeliverNamedMessage(entity, &message);
    *out = message.result;
    return out;
}

// ---- queues ----

void EventQueue::Push(const EntityHandle& recipient, const NamedMessage& message) {
    // The entry holds deep copies, with lent records cloned, so the sender's values may end before
    // the pump.
    std::lock_guard<std::mutex> hold(mutex_);
    entries_.push_back(Entry{recipient, message});
}

int32_t EventQueue::Pump() {
    size_t count;
    {
        // The count is fixed up front so that a handler that queues again cannot keep the loop
        // going: with two queued and one more pushed during delivery, two are handled and the
        // third stays.
        std::lock_guard<std::mutex> hold(mutex_);
        count = entries_.size();
    }
    int32_t delivered = 0;
    for (size_t i = 0; i < count; ++i) {
        Entry entry;
        {
            // The lock covers only the removal. A handler may push to this same queue, and
            // std::mutex cannot be locked twice by one thread.
            std::lock_guard<std::mutex> hold(mutex_);
            entry = std::move(entries_.front());
            entries_.pop_front();
        }
        const EntityHandle& to = entry.recipient;
        const bool hasRecipient = to.slot != nullptr || to.id != 0;
        WorldEntity* entity = hasRecipient ? to.ResolveAndTouch() : nullptr;
        // A recipient that left the world before delivery gets nothing.
        if (hasRecipient && entity == nullptr) continue;
        DeliverNamedMessage(entity, &entry.message);
        // Counts an entry without a recipient even if no listener had its id.
        ++delivered;
    }
    return delivered;
}

size_t EventQueue::Size() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return entries_.size();
}

void EventQueue::Clear() {
    // Declared before the lock so that it is destroyed after the unlock: the messages, and the
    // records they release, go away without holding the mutex.
    std::deque<Entry> dropped;
    std::lock_guard<std::mutex> hold(mutex_);
    dropped.swap(entries_);
}

// The copy keeps the original sender and any result already set.
void EventQueue::ForwardMessage(EventQueue* queue, const NamedMessage& message) {
    queue->Push(EntityHandle{}, message);
}

// The sender stays the default handle; QueueNamedMessage is the call that fills it in.
void EventQueue::PostNamed(EventQueue* queue, uint64_t eventId, const TypedValue& a1, const TypedValue& a2,
                           const TypedValue& a3, const TypedValue& a4) {
    NamedMessage message;
    message.id = eventId;
    message.SetFourArgs(a1, a2, a3, a4);
    queue->Push(EntityHandle{}, message);
}

void EventQueue::PostNamedTo(EventQueue* queue, const EntityHandle& recipient, uint64_t eventId,
                             const TypedValue& a1, const TypedValue& a2, const TypedValue& a3,
                             const TypedValue& a4) {
    NamedMessage message;
    message.id = eventId;
    message.SetFourArgs(a1, a2, a3, a4);
    queue->Push(recipient, message);
}

// Created on the first call and never deleted, so the pointer stays valid until the process ends.
EventQueue* GetGlobalMessageQueue() {
    static EventQueue* queue = new EventQueue;
    return queue;
}

EventQueue* GetDebugEventQueue() {
    static EventQueue* queue = new EventQueue;
    return queue;
}

void QueueNamedMessage(const EntityHandle& sender, EventQueue* queue, uint64_t messageId,
                       const EntityHandle& recipient, const TypedValue& a1, const TypedValue& a2,
                       const TypedValue& a3, const TypedValue& a4) {
    NamedMessage message;
    message.id = messageId;
    message.sender = sender;
    message.SetFourArgs(a1, a2, a3, a4);
    queue->Push(recipient, message);
}

// Queues exactly as QueueNamedMessage does; nothing is delivered before the pump.
void PostNamedMessage(const EntityHandle& sender, EventQueue* queue, uint64_t messageId,
                      const EntityHandle& recipient, const TypedValue& a1, const TypedValue& a2,
                      const TypedValue& a3, const TypedValue& a4) {
    QueueNamedMessage(sender, queue, messageId, recipient, a1, a2, a3, a4);
}
