/*
 * Carries a request through its life in a holder: assigned, waited on, then completed, cancelled
 * or replaced. The derived Assign methods differ in the tags and copy limit they hand to
 * AssignPayload, and the action holder also messages its owner. A payload tag of 0 means empty, so
 * Cancel alone, which leaves the payload in place, does not empty a holder; Clear does. Neither
 * touches the stamp.
 */
#include "gameplay/requests/request_holder.h"

#include <algorithm>

#include "engine/memory/memory.h"
#include "engine/world/messages.h"
#include "options/frame_state.h"

namespace {

GameTime ClockTime() {
    const FrameState* clock = GetFrameState();
    return clock != nullptr ? clock->time : 0;
}

bool Accepts(std::initializer_list<uint64_t> tags, uint64_t tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

}  // namespace

void RequestHolder::Cancel(RequestHolder* holder) {
    ScriptWaitLink::Release(holder->Waiter());
    *holder->Done() = 0;
    holder->requester = ScriptCallerRef{};
}

void RequestHolder::Clear(RequestHolder* holder) {
    if (!IsEmpty(holder)) Cancel(holder);
    std::memset(static_cast<void*>(holder->Payload()), 0, holder->AreaSize());
}

// Done is set before the waiter is released, so whatever the release sets going already finds the
// request finished.
void RequestHolder::Complete(RequestHolder* holder) {
    *holder->Done() = 1;
    ScriptWaitLink::Release(holder->Waiter());
}

bool RequestHolder::RegisterWaiter(RequestHolder* holder, uint64_t threadId, uint16_t programIndex) {
    // A done request is refused because its Complete, which would release the script, is already
    // past.
    if (threadId == 0 || IsEmpty(holder) || IsDone(holder) || ScriptWaitLink::IsRegistered(holder->Waiter()))
        return false;
    ScriptWaitLink::Register(holder->Waiter(), holder->owner, threadId, programIndex);
    return true;
}

bool RequestHolder::AssignPayload(RequestHolder* holder, const TypedPayload* payload,
                                  std::initializer_list<uint64_t> tags, size_t copyLimit) {
    // Tested before anything changes, so a foreign kind leaves the held request and its waiter
    // alone.
    if (!Accepts(tags, payload->tag)) return false;
    // Cancel must come before the copy. It also puts done back to 0, which the code below only
    // ever raises; otherwise a finished request replaced by one that awaits completion would still
    // read as done.
    if (!IsEmpty(holder)) Cancel(holder);
    // The kind's own bytes, never past the payload: what lies beyond keeps its old bytes.
    const size_t bytes = std::min(TypedPayload::SizeOf(payload->tag), copyLimit);
    std::memcpy(static_cast<void*>(holder->Payload()), payload, bytes);
    *holder->Stamp() = ClockTime();
    if (payload->awaitsCompletion == 0) *holder->Done() = 1;
    return true;
}

void ActionRequestHolder::Assign(const TypedPayload* payload) {
    const bool taken = AssignPayload(this, payload,
                                     {TypedPayload3419::kTag, TypedPayload6a94::kTag, TypedPayloadA9a0::kTag,
                                      TypedPayloadC226::kTag, TypedPayloadC916::kTag, TypedPayloadFa0d::kTag},
                                     kCopyBytes);
    if (!taken) return;
    WorldEntity* receiver = owner.ResolveAndTouch();
    TypedValue reply;
    // Sent after payload, stamp and done are in place, so a receiver that looks at the holder sees
    // the new request. The pointer names the holder's own area, whose contents the next Assign
    // overwrites.
    SendNamedMessage(&reply, receiver != nullptr ? owner : EntityHandle{}, kRequestChangedMessage,
                     EntityHandle{}, TypedValue::MakePointer(Payload(), ValueTag::Record));
}

void ReactionGateHolder::Assign(const TypedPayload* payload) {
    AssignPayload(this, payload, {TypedPayload5759::kTag, TypedPayloadA849::kTag}, kCopyBytes);
}

void RequestHolder06ac::Assign(const TypedPayload* payload) {
    AssignPayload(this, payload, {TypedPayload06ac::kTag, TypedPayload744b::kTag}, kCopyBytes);
}

void RequestHolder7b72::Assign(const TypedPayload* payload) {
    AssignPayload(this, payload, {TypedPayload7b72::kTag}, kCopyBytes);
}

void* AllocateRequestHolder(size_t size) {
    void* block = MemAlloc(size);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

void DestroyRequestHolder(RequestHolder* holder) {
    if (holder == nullptr) return;
    ScriptWaitLink::Release(holder->Waiter());
    // The size comes from a virtual call, so it has to be read before the destructor ends the
    // object; MemFree needs it afterwards.
    const size_t size = holder->ObjectSize();
    holder->~RequestHolder();
    MemFree(holder, size);
}
