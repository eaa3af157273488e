#pragma once

// The engine's object notifier: callbacks told when an engine object attached to an entity
// goes away. The owner of the object is the controller's own owner.

#include <cstdint>

class EngineController;

using ObjectNotifyCallback = void (*)(EngineController* object);

namespace ObjectNotifier {

constexpr int32_t kCapacity = 16;

// Registers once: a callback already registered is not added again. False when full.
bool Register(ObjectNotifyCallback callback);
// Calls every registered callback with the object, in registration order.
void NotifyRemoved(EngineController* object);
int32_t Count();
void Reset();

}  // namespace ObjectNotifier
