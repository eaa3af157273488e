/*
 * Runs the life cycle of a lighting output and decides from a ring of effect indices which effect
 * plays. Requests to show an effect end in Play, which restarts the front entry or puts a new
 * index before it. Activation, refresh, removal and the end of an effect read the front entry and
 * hand it to Play, with the idle effect as fallback. Effects exist only after a connection has
 * succeeded, so Connect comes before their set-up.
 */
#include "platform/lighting/device_output.h"

#include "engine/sync/sync.h"
#include "platform/lighting/device_output_set.h"

namespace {

bool ValidEffect(int32_t index) {
    return index >= 0 && index < kLightingEffectCount;
}

}  // namespace

DeviceOutput::DeviceOutput() = default;

DeviceOutput::~DeviceOutput() {
    // The back-end's destructor has stopped the output; the ring is emptied in any case.
    SpinHold lock(&queueLock);
    head = tail = count = 0;
}

bool DeviceOutput::Front(int32_t* front) {
    SpinHold lock(&queueLock);
    // The output is left untouched on an empty ring; callers rely on this by presetting it to
    // kIdleEffect.
    if (count < 1) return false;
    *front = items[head];
    return true;
}

bool DeviceOutput::PushFront(int32_t index) {
    SpinHold lock(&queueLock);
    if (count >= capacity) return false;
    ++count;
    // The tail stays one past the last entry. In an empty ring of 10 with head and tail at 0, the
    // first index goes to slot 9, and a later PushBack writes slot 0, right behind it.
    head = head == 0 ? capacity - 1 : head - 1;
    items[head] = index;
    return true;
}

void DeviceOutput::PushBack(int32_t index) {
    SpinHold lock(&queueLock);
    if (count >= capacity) return;
    items[tail] = index;
    tail = tail + 1 >= capacity ? 0 : tail + 1;
    ++count;
}

bool DeviceOutput::PopFront(int32_t* taken) {
    SpinHold lock(&queueLock);
    if (count < 1) return false;
    *taken = items[head];
    --count;
    head = head + 1 >= capacity ? head + 1 - capacity : head + 1;
    return true;
}

void DeviceOutput::Start() {
    if (started.load() != 0) return;
    Connect();
    if (connected.load() != 0) SetUpEffects();
    started.store(1);  // also when the device did not answer: a later activation tries again
}

void DeviceOutput::Stop() {
    if (started.load() == 0) return;
    // Stop the device before its effects are destroyed and their memory is returned.
    Disconnect();
    DestroyEffects();
    started.store(0);
}

void DeviceOutput::Update(float dt) {
    frameUpdates_.fetch_add(1, std::memory_order_relaxed);
    int32_t front = 0;
    if (!Front(&front)) return;
    if (LightingEffect* effect = effects[front]) effect->Update(dt);
}

void DeviceOutput::Refresh() {
    int32_t front = kIdleEffect;
    if (started.load() == 0) {
        Start();
        Front(&front);
        Play(front);
        return;
    }
    Disconnect();
    started.store(0);
    Connect();
    // Set before the connection is checked, because Stop returns at once when started is 0 and
    // would leave the effects allocated.
    started.store(1);
    if (connected.load() == 0) {
        Stop();  // the device is gone: no effects are kept and no frame updates it
        return;
    }
    SetUpMissingEffects();
    Front(&front);
    Play(front);
}

void DeviceOutput::RemoveEffect(int32_t index) {
    int32_t kept[kRingCapacity];
    int32_t keptCount = 0;
    int32_t taken = 0;
    while (PopFront(&taken)) {
        if (taken == index) break;
        kept[keptCount++] = taken;
    }
    // The entries taken off before the removed one go to the back, the last taken first: so
    // they come back behind what stayed, in reversed order.
    for (int32_t i = keptCount - 1; i >= 0; --i) PushBack(kept[i]);
    int32_t next = kIdleEffect;
    Front(&next);
    Play(next);
}

void DeviceOutput::ClearQueue() {
    SpinHold lock(&queueLock);
    head = tail = count = 0;
}

void DeviceOutput::Activate() {
    Connect();
    SetUpMissingEffects();
    int32_t front = 0;
    if (Front(&front)) {
        Play(front);
        return;
    }
    Play(kIdleEffect);
    // Played second so that effect 1 lies in front; when it ends, PopQueued uncovers the idle
    // entry.
    if (LightingActivationPulseWanted()) Play(1);
}

void DeviceOutput::Deactivate() {
    ClearQueue();
    Disconnect();
}

bool DeviceOutput::IsCurrent(int32_t index) {
    int32_t front = 0;
    return Front(&front) && front == index;
}

void DeviceOutput::Play(int32_t index) {
    if (!ValidEffect(index)) return;
    // Nothing is queued while the set is inactive or the device is disconnected, so such a request
    // is not remembered for later.
    if (!IsLightingActive() || connected.load() == 0) return;
    int32_t front = 0;
    if (Front(&front) && front == index) {
        if (LightingEffect* effect = effects[index]) {
            effect->Reset();
            effect->Start();
        }
        return;
    }
    PushFront(index);  // a full ring drops the index but the effect still starts
    if (LightingEffect* effect = effects[index]) effect->Start();
}

void DeviceOutput::PopQueued() {
    int32_t taken = 0;
    PopFront(&taken);
    int32_t next = kIdleEffect;
    Front(&next);
    // With 3 in front of 0, popping 3 leaves 0 in front, so Play resets and starts it without
    // queuing it twice. On an empty ring Play pushes the idle effect instead.
    Play(next);
}

void DeviceOutput::DestroyEffects() {
    ClearQueue();
    for (int32_t i = 0; i < kLightingEffectCount; ++i) {
        LightingEffect* effect = effects[i];
        if (effect == nullptr) continue;
        effects[i] = nullptr;
        // The effect was built in place in a heap block, so its destructor is called by hand and
        // the block goes back to the heap recorded for it, with the same size and alignment.
        effect->~LightingEffect();
        effectBlocks_[i].heap->Free(effect, effectBlocks_[i].size, effectBlocks_[i].alignment);
        effectBlocks_[i] = {};
    }
}

void DeviceOutput::SetUpMissingEffects() {
    if (connected.load() == 0) return;
    for (LightingEffect* effect : effects) {
        // A single filled slot counts as a set already built.
        if (effect != nullptr) return;
    }
    SetUpEffects();
}

int32_t DeviceOutput::QueuedEntries(int32_t* out, int32_t outCapacity) {
    SpinHold lock(&queueLock);
    int32_t n = 0;
    // The modulo follows the ring past its end: with head 9, capacity 10 and three entries, slots
    // 9, 0 and 1 are read.
    for (; n < count && n < outCapacity; ++n) out[n] = items[(head + n) % capacity];
    return n;
}
