/*
 * Passes calls on to one callback list shared by the whole process, so callers compete for the
 * same kCapacity slots and Reset drops the callbacks of all of them.
 */
#include "engine/world/object_notifier.h"

#include "engine/core/callback_list.h"

namespace {

CallbackList<ObjectNotifyCallback, ObjectNotifier::kCapacity> g_callbacks;

}  // namespace

bool ObjectNotifier::Register(ObjectNotifyCallback callback) {
    return g_callbacks.Register(callback);
}

void ObjectNotifier::NotifyRemoved(EngineController* object) {
    g_callbacks.Notify(object);
}

int32_t ObjectNotifier::Count() {
    return g_callbacks.Count();
}

void ObjectNotifier::Reset() {
    g_callbacks.Reset();
}
