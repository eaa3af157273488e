// Effect events that name the held item are handed on to the handler of the item the actor
// holds, with the item's key so that the item does not hand them on again.

#include <mutex>
#include <unordered_map>

#include "engine/actors/actor_entity.h"
#include "engine/actors/held_item.h"
#include "engine/core/log.h"
#include "engine/memory/memory.h"
#include "entities/events/named_event_handler.h"
#include "entities/types/character_hooks.h"

namespace {

constexpr uint64_t kHeldItemParameter = 0x603819cfd5b3bbd6;
constexpr uint64_t kDeliveredParameter = 0xaf63ad4c86019caf;
constexpr HeapTag kDeliveryTag = {18, 0};
constexpr uint64_t kAnnounceParameter = 0x95d88b1ce919444c;
constexpr uint64_t kHeldBackKind = 0x132aa715806bae97;
constexpr uint64_t kItemKeyParameter = 0xa0b610205f2c6e01;

struct Registered {
    NamedEventHandler* handler;
    EntityHandle handle;
};

struct Registry {
    std::mutex lock;
    std::unordered_map<const void*, Registered> entries;
};

Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

// An announced effect on an actor of the held-back kind waits while the actor's state says so.
bool HeldBackByActorState(const NamedEvent* event, WorldEntity* entity) {
    if (EventParams::Find(event->params, kAnnounceParameter) == nullptr) return false;
    if (!IsOfClass(entity->typeRecord, TypeRegistry::Find(kHeldBackKind))) return false;
    const auto* actor = ActorEntity::Cast(entity);
    return (actor->itemEffectStates[0] & 0x2) != 0 || actor->itemEffectStates[1] != 0;
}

// An event that names an item by key is for that item only.
bool MatchesItemKey(const NamedEvent* event, uint64_t candidateKey) {
    const EventParams::Parameter* named = EventParams::Find(event->params, kItemKeyParameter);
    return named == nullptr || named->value == candidateKey;
}

}  // namespace

void NamedEventHandler::RegisterObjectHandler(const void* object, NamedEventHandler* handler,
                                              const EntityHandle& handle) {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    if (handler == nullptr) {
        registry.entries.erase(object);
        return;
    }
    registry.entries[object] = {handler, handle};
}

NamedEventHandler* NamedEventHandler::FindObjectHandler(const void* object, EntityHandle* handle) {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    const auto found = registry.entries.find(object);
    if (found == registry.entries.end()) return nullptr;
    if (handle != nullptr) *handle = found->second.handle;
    return found->second.handler;
}

bool NamedEventHandler::NamesHeldItem(const NamedEvent* event) {
    const NamedEventParams::Parameter* parameter =
        event->params != nullptr ? EventParams::Find(event->params, kHeldItemParameter) : nullptr;
    return parameter != nullptr && static_cast<int64_t>(EventParams::AsFloat(parameter)) != 0;
}

EntityHandle* NamedEventHandler::DeliverToHeldItem(EntityHandle* out, NamedEvent* event) {
    out->Clear();
    WorldEntity* entity = event->entity.ResolveAndTouch();
    if (ActorEntity::Cast(entity) == nullptr) {
        LogToChannel(1, "named event: %s is no actor and holds no item to hand the event to",
                     entity != nullptr ? entity->GetDebugName() : "no entity");
        return out;
    }
    const void* candidate = entity->GetHeldItem();
    uint64_t candidateKey = candidate != nullptr ? static_cast<const HeldItem*>(candidate)->itemKey : 0;
    // A character hands the event to what it acts with rather than to what it holds.
    ActiveItemByHook(entity, &candidate, &candidateKey);
    if (candidate == nullptr) {
        LogToChannel(1, "named event: the actor holds no item to hand the event to");
        return out;
    }
    if (HeldBackByActorState(event, entity) || !MatchesItemKey(event, candidateKey)) return out;
    EntityHandle candidateHandle;
    NamedEventHandler* itemHandler = FindObjectHandler(candidate, &candidateHandle);
    if (itemHandler == nullptr) {
        LogToChannel(1, "named event: the item %p held by %s handles no events", candidate,
                     entity->GetDebugName());
        return out;
    }
    const EventParams* original = event->params;
    EventParams* renamed =
        EventParams::Create(original, kHeldItemParameter, kDeliveredParameter, &kDeliveryTag);
    if (renamed == nullptr) return out;
    event->params = renamed;
    event->entity = candidateHandle;
    itemHandler->HandleEventOperation(out, event);
    // The item's handler is done with the list once it returns; the event keeps its own again.
    event->params = original;
    EventParams::Release(renamed, &kDeliveryTag);
    return out;
}
