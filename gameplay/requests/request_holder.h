#pragma once

// A character's request holders: each keeps one typed payload by value, the script that
// issued it, when it was assigned, whether it is done and the script waiting on it. A holder
// takes only its own kinds; a new request releases a script that waited on the old one.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include "engine/core/game_time.h"
#include "engine/script/script_context.h"
#include "engine/script/script_wait_link.h"
#include "engine/world/entity.h"
#include "gameplay/requests/typed_payload.h"

// Sent to the owner of an action holder whenever its request changes.
constexpr uint64_t kRequestChangedMessage = 0xe38a1fedc329161d;

class RequestHolder {
public:
    virtual void Assign(const TypedPayload* payload) = 0;
    virtual ~RequestHolder() = default;
    RequestHolder(const RequestHolder&) = delete;
    RequestHolder& operator=(const RequestHolder&) = delete;

    // The kind's fields after the owner: the payload area, the stamp, done and the waiter.
    virtual TypedPayload* Payload() = 0;
    virtual size_t AreaSize() const = 0;
    virtual GameTime* Stamp() = 0;
    virtual uint8_t* Done() = 0;
    virtual ScriptWaitLink* Waiter() = 0;
    virtual size_t ObjectSize() const = 0;

    static void Assign(RequestHolder* holder, const TypedPayload* payload) { holder->Assign(payload); }
    static bool IsEmpty(RequestHolder* holder) { return holder->Payload()->tag == 0; }
    static bool IsDone(RequestHolder* holder) { return *holder->Done() != 0; }
    static GameTime GetStamp(RequestHolder* holder) { return *holder->Stamp(); }
    // Forgets the current request: the waiting script is released, done 0, no requester.
    static void Cancel(RequestHolder* holder);
    // Cancel, then the whole payload area zeroed: the holder is empty.
    static void Clear(RequestHolder* holder);
    // The request reports back: it is done and its waiting script goes on.
    static void Complete(RequestHolder* holder);
    // Registers the calling script as waiting on the request: only while the holder holds an
    // open request and nobody waits yet; true when registered.
    static bool RegisterWaiter(RequestHolder* holder, uint64_t threadId, uint16_t programIndex);

    ScriptCallerRef requester{};  // stored by the issuing native after Assign
    EntityHandle owner{};
    // The giver a hand-over records: the receiving character, the local player's entity and its
    // 16-bit value; a busy entry or one whose flags lock it (bit 1) takes no giver.
    EntityHandle giverCharacter{};
    EntityHandle giverPlayer{};
    uint16_t giverValue = 0;
    uint32_t entryBusy = 0;
    uint32_t entryFlags = 0;

protected:
    RequestHolder() = default;
    // The shared assignment: the holder's own tags only (false for another), `copyLimit`
    // bytes at most.
    static bool AssignPayload(RequestHolder* holder, const TypedPayload* payload,
                              std::initializer_list<uint64_t> tags, size_t copyLimit);
};

// The storage of a holder kind, in the order its fields are kept.
template <size_t AreaBytes>
class RequestHolderStorage : public RequestHolder {
public:
    TypedPayload* Payload() override { return reinterpret_cast<TypedPayload*>(area_); }
    size_t AreaSize() const override { return AreaBytes; }
    GameTime* Stamp() override { return &stamp_; }
    uint8_t* Done() override { return &done_; }
    ScriptWaitLink* Waiter() override { return &waiter_; }

protected:
    explicit RequestHolderStorage(const EntityHandle& holderOwner) {
        owner = holderOwner;
        std::memset(area_, 0, sizeof(area_));
        ScriptWaitLink::Init(&waiter_);
    }

private:
    alignas(8) uint8_t area_[AreaBytes];
    GameTime stamp_ = kNeverTime;
    uint8_t done_ = 0;
    ScriptWaitLink waiter_{};
};

// A character's request slot: movement, follow, use and task orders.
class ActionRequestHolder final : public RequestHolderStorage<144> {
public:
    static constexpr size_t kCopyBytes = 136;
    explicit ActionRequestHolder(const EntityHandle& owner) : RequestHolderStorage(owner) {}
    size_t ObjectSize() const override { return sizeof(*this); }
    // Also tells the owner (kRequestChangedMessage, the payload as a kind-13 argument).
    void Assign(const TypedPayload* payload) override;
};

// Opens and closes the character's reaction gate.
class ReactionGateHolder final : public RequestHolderStorage<24> {
public:
    static constexpr size_t kCopyBytes = 16;
    explicit ReactionGateHolder(const EntityHandle& owner) : RequestHolderStorage(owner) {}
    size_t ObjectSize() const override { return sizeof(*this); }
    void Assign(const TypedPayload* payload) override;
};

class RequestHolder06ac final : public RequestHolderStorage<64> {
public:
    static constexpr size_t kCopyBytes = 56;
    explicit RequestHolder06ac(const EntityHandle& owner) : RequestHolderStorage(owner) {}
    size_t ObjectSize() const override { return sizeof(*this); }
    void Assign(const TypedPayload* payload) override;
};

class RequestHolder7b72 final : public RequestHolderStorage<32> {
public:
    static constexpr size_t kCopyBytes = 24;
    explicit RequestHolder7b72(const EntityHandle& owner) : RequestHolderStorage(owner) {}
    size_t ObjectSize() const override { return sizeof(*this); }
    void Assign(const TypedPayload* payload) override;
};

// A zero-filled block from the current heap, or null.
void* AllocateRequestHolder(size_t size);

// A new holder of the kind from the current heap for the owner; null when memory ran out.
// Destroy releases a waiting script and frees it (nothing for null).
template <typename Holder>
Holder* CreateRequestHolder(const EntityHandle& owner) {
    void* block = AllocateRequestHolder(sizeof(Holder));
    return block != nullptr ? new (block) Holder(owner) : nullptr;
}
void DestroyRequestHolder(RequestHolder* holder);

template <typename Kind>
Kind* CastPayload(RequestHolder* holder) {
    TypedPayload* payload = holder->Payload();
    return payload->tag == Kind::kTag ? static_cast<Kind*>(payload) : nullptr;
}
