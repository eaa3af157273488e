#pragma once

// A lighting back-end's output: its life cycle (start, connect, disconnect, stop), the eight
// effects it owns and the small ring of effect indices that decides which one is shown. An
// index played later goes in front and is shown; when the front effect ends or is removed,
// the entry behind it comes back; index 0, the idle effect, is queued whenever the ring runs
// empty. The ring's spin lock makes each ring step atomic; effect and device calls are made
// with it released.

#include <atomic>
#include <cstdint>

#include <cstring>
#include <new>

#include "engine/memory/memory.h"
#include "engine/sync/sync.h"
#include "platform/lighting/lighting_effect.h"

constexpr int32_t kLightingEffectCount = 8;
constexpr int32_t kIdleEffect = 0;

class DeviceOutput {
public:
    static constexpr int32_t kRingCapacity = 10;

    DeviceOutput();
    virtual ~DeviceOutput();
    DeviceOutput(const DeviceOutput&) = delete;
    DeviceOutput& operator=(const DeviceOutput&) = delete;

    // Connects and, when connected, builds the eight effects; started in either case.
    virtual void Start();
    virtual void Stop();
    // The front effect's update with the frame's step in seconds.
    virtual void Update(float dt);
    // Reconnects: an output that was not started starts and shows its front entry (or 0); a
    // started one is disconnected and connected again, and then stays started and replays its
    // front entry when the device answered, or stops when it did not.
    virtual void Refresh();
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    // Takes the index out at its first place from the front, keeps the other entries in their
    // order and replays the front entry (or 0).
    virtual void RemoveEffect(int32_t index);
    // Empties the ring; stops no effect.
    virtual void ClearQueue();
    virtual void SetUpEffects() = 0;

    // Connects and replays the front entry, or shows 0 (and 1 above it when the activation
    // pulse is asked for).
    void Activate();
    void Deactivate();
    bool IsCurrent(int32_t index);
    // Shows effect 0..7 while the set is active and this output connected: the front effect
    // again (reset, then started) or the new index in front (dropped from a full ring, whose
    // ten entries stay, but started all the same).
    void Play(int32_t index);
    // Called by an effect that has finished: ends the front entry and shows the next (or 0).
    void PopQueued();
    // Empties the ring and destroys the effects.
    void DestroyEffects();

    // A device event asks for a refresh from any thread; the frame's update runs it.
    void RequestRefresh() { refreshRequested_.store(1, std::memory_order_release); }
    bool TakeRefreshRequest() { return refreshRequested_.exchange(0, std::memory_order_acq_rel) != 0; }

    // The entries front to back, for tests and reports.
    int32_t QueuedEntries(int32_t* out, int32_t capacity);
    uint64_t FrameUpdates() const { return frameUpdates_.load(); }

    std::atomic<uint8_t> started{0};
    std::atomic<uint8_t> connected{0};
    int32_t ringStoreCapacity = kRingCapacity;
    int32_t ringStore[kRingCapacity] = {};
    SpinLock queueLock;
    int32_t head = 0;
    int32_t tail = 0;
    int32_t count = 0;
    int32_t* items = ringStore;
    int32_t capacity = kRingCapacity;
    LightingEffect* effects[kLightingEffectCount] = {};
    int32_t kind = -1;

protected:
    // Makes one effect of class T from the current heap (zero-filled, built in place) and
    // initialises it; the slot stays null when the heap has no room.
    template <typename T, typename... Arguments>
    void MakeEffect(int32_t index, const EffectParams& params, Arguments... arguments);
    // Sets the effects up again after a connection that came late (the start found no
    // device, so none were made).
    void SetUpMissingEffects();

private:
    bool Front(int32_t* front);
    bool PushFront(int32_t index);
    bool PopFront(int32_t* taken);
    // Appends at the back (the tail); a full ring keeps what it has.
    void PushBack(int32_t index);

    struct EffectBlock {
        Allocator* heap;
        size_t size;
        size_t alignment;
    };
    EffectBlock effectBlocks_[kLightingEffectCount] = {};
    std::atomic<uint8_t> refreshRequested_{0};
    std::atomic<uint64_t> frameUpdates_{0};
};

template <typename T, typename... Arguments>
void DeviceOutput::MakeEffect(int32_t index, const EffectParams& params, Arguments... arguments) {
    if (index < 0 || index >= kLightingEffectCount || effects[index] != nullptr) return;
    Allocator* heap = HeapScope::Current();
    void* block = heap->Alloc(sizeof(T), alignof(T));
    if (block == nullptr) return;
    std::memset(block, 0, sizeof(T));
    T* effect = new (block) T(arguments...);
    effect->Init(this, params);
    effects[index] = effect;
    effectBlocks_[index] = {heap, sizeof(T), alignof(T)};
}
