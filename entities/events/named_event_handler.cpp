#include "entities/events/named_event_handler.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <new>

#include "engine/actors/actor_entity.h"
#include "engine/core/name_hash.h"
#include "engine/core/services.h"
#include "engine/memory/memory.h"
#include "engine/render/effect_service.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"

namespace {

constexpr int32_t kCueServiceId = 11;
constexpr uint64_t kSuppressParameter = 0x9b365b68e2d213;
constexpr uint64_t kFootContactType = 0x418f812b2f84b125;
constexpr uint64_t kFootSlideType = 0x1415b308f53e0acc;
constexpr uint64_t kForwardTypes[][2] = {
    {0x3e8bcdbea1c633f9, 0xe46e61567f7193fe},
    {0x4136a5c6f61af720, 0x418f812b2f84b125},
    {0x53507c26f8f4b8b9, 0xc0d9313c7f55b23e},
};
constexpr uint32_t kTimeSpanFlag = 0x10;
constexpr uint32_t kDescriptorFlags = 4;
constexpr HeapTag kForwardTag = {18, 0};
constexpr size_t kFormattedTextSize = 256;
constexpr GameTime kCueSettleTime = 0x9600000000;  // 150 s

std::atomic<int32_t> g_liveCopies{0};

EffectService* CueService() {
    return ServiceLocator::GetAs<EffectService>(kCueServiceId);
}

bool CueServiceReady() {
    const EffectService* service = CueService();
    return service != nullptr && EffectService::IsReady(service);
}

EntityHandle EntityOf(const WorldEntity* entity) {
    return entity != nullptr ? entity->GetHandle() : EntityHandle{};
}

EntityHandle SystemHandle() {
    return EntityOf(GetSystemEntity());
}

TypedValue SendFrom(const EntityHandle& sender, uint64_t message, const TypedValue& a1 = EmptyTypedValue(),
                    const TypedValue& a2 = EmptyTypedValue()) {
    TypedValue reply;
    SendNamedMessage(&reply, EntityHandle{}, message, sender, a1, a2);
    return reply;
}

// The point and rotation of the event: the entity's transform, else the event's own.
void FixEventPoint(const NamedEvent* event, const WorldEntity* entity, Vec4 position[2]) {
    const Transform& transform = entity != nullptr ? entity->transform : event->transform;
    position[0] = transform.position;
    const Quat& q = transform.rotation;
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const float scale = lengthSquared > 0.0f ? 1.0f / std::sqrt(lengthSquared) : 0.0f;
    position[1] = lengthSquared > 0.0f ? Vec4{q.x * scale, q.y * scale, q.z * scale, q.w * scale}
                                       : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

// The three messages answered before the point is fixed; false for any other type.
bool AnswerValueMessage(const NamedEvent* event, const EntityHandle& sender) {
    switch (event->type) {
        case 0x019b458968ce313b:
            SendFrom(sender, 0x4ecc0af4f5488e49, TypedValue::MakeFloat(event->paramValueA),
                     TypedValue::MakeFloat(event->paramValueB));
            return true;
        case 0xdcaea263c94db38b:
            SendFrom(sender, 0xb67fefecc5bb2c79, TypedValue::MakeFloat(event->paramValueA),
                     TypedValue::MakeFloat(event->paramValueB));
            return true;
        case 0xf2b85659826d5293: {
            const float value = event->params != nullptr
                                    ? EventParams::GetFloat(event->params, 0xea11573f1af59eb5,
                                                            NamedEvent::kParamValueADefault)
                                    : NamedEvent::kParamValueADefault;
            SendFrom(sender, 0xf2b85659826d5293, TypedValue::MakeKey(event->sourceName),
                     TypedValue::MakeFloat(value));
            return true;
        }
        default:
            return false;
    }
}

// The asset text formatted by the engine's global value; at most 255 characters are kept.
uint64_t FormattedTextName(const NamedEvent* event) {
    static constexpr const char* kFormats[5] = {"%s_1", "%s_2", "%s_3", "%s_4", "%s"};
    char text[kFormattedTextSize] = {};
    if (event->assetKey != 0) {
        const int32_t index = event->globalValue >= 1 && event->globalValue <= 4 ? event->globalValue - 1 : 4;
        std::snprintf(text, sizeof(text), kFormats[index], AssetText(event->assetKey));
    }
    const size_t length = std::strlen(text);
    return length != 0 ? HashName64(text, length) : 0;
}

bool SendToGroupMember(WorldEntity* entity, void* copy) {
    TypedValue reply;
    SendNamedMessage(&reply, EntityHandle{}, kForwardedEventMessage, entity->GetHandle(),
                     TypedValue::MakePointer(copy, ValueTag::Record));
    return true;
}

// An actor plays no cue for a while after its stamp.
bool ActorIsSettling(const WorldEntity* entity, uint64_t type) {
    const ActorEntity* actor = ActorEntity::Cast(const_cast<WorldEntity*>(entity));
    return actor != nullptr && IsCueEventType(type) && NowOf(entity) - actor->stamp < kCueSettleTime;
}

bool IsOneOf(uint64_t type, std::initializer_list<uint64_t> types) {
    for (uint64_t t : types)
        if (t == type) return true;
    return false;
}

}  // namespace

EntityHandle* NamedEventHandler::PlayCue(EntityHandle* out, uint64_t name, NamedEvent* event,
                                         const EntityHandle& entity, const Vec4* position, uint32_t flags) {
    out->Clear();
    if (event->params != nullptr && EventParams::HasTimeSpan(event->params)) flags |= kTimeSpanFlag;
    if (EffectService* service = CueService())
        EffectService::Play(service, out, name, 1.0f, entity, position, event, flags);
    event->lastCue = *out;
    return out;
}

EntityHandle* NamedEventHandler::PlayLimbCue(NamedEventHandler* handler, EntityHandle* out, NamedEvent* event,
                                             const Vec4* position, bool fixedSurface, const LimbRecord* limb,
                                             const LimbSurface* extra) {
    out->Clear();
    WorldEntity* entity = event->entity.ResolveAndTouch();
    CueDescriptor descriptor{};
    if (event->assetKey != 0 && fixedSurface) {
        const uint64_t name = BuildFixedCueName(handler, event->assetKey);
        descriptor.thirdKey = 0xd3cacd4c82e5be70;
        descriptor.thirdName = name;
        descriptor.thirdValue = 0x3f800000;  // 1.0
    } else if (event->assetKey != 0) {
        descriptor =
            BuildLimbCueDescriptor(handler, event->assetKey, event->type, event->entity, limb, extra, 1);
    }
    if (EffectService* service = CueService())
        EffectService::PlayDescriptor(service, out, descriptor, EntityOf(entity), position, event,
                                      kDescriptorFlags);
    event->lastCue = *out;
    return out;
}

void NamedEventHandler::ForwardEvent(NamedEvent* event) {
    for (const auto& pair : kForwardTypes)
        if (event->type == pair[0]) event->type = pair[1];
    void* block = MemAllocTaggedAligned(sizeof(NamedEvent), &kForwardTag, alignof(NamedEvent));
    NamedEvent* copy = block != nullptr ? new (block) NamedEvent(*event) : nullptr;
    if (copy != nullptr) g_liveCopies.fetch_add(1, std::memory_order_relaxed);
    const WorldGroup list =
        event->worldList != 0 ? static_cast<WorldGroup>(event->worldList - 1) : WorldGroup::Entities;
    WorldGroupIterator walk{};
    ForEachInWorldList(&walk, list, &SendToGroupMember, copy, 0);
    // The group messages are synchronous: no member holds the copy after the walk.
    if (copy == nullptr) return;
    MemFreeTagged(copy, sizeof(NamedEvent), &kForwardTag, alignof(NamedEvent));
    g_liveCopies.fetch_sub(1, std::memory_order_relaxed);
}

int32_t NamedEventHandler::LiveForwardedCopies() {
    return g_liveCopies.load(std::memory_order_relaxed);
}

EffectHandle* NamedEventHandler::GetHandlerValue(const NamedEventHandler* handler, EffectHandle* out) {
    *out = handler->value;
    return out;
}

EntityHandle* NamedEventHandler::HandleEvent(NamedEventHandler* handler, EntityHandle* out,
                                             NamedEvent* event) {
    out->Clear();
    WorldEntity* entity = event->entity.ResolveAndTouch();
    const EventParams* list = event->params;
    if (list != nullptr && EventParams::Find(list, kSuppressParameter) != nullptr) return out;
    const uint64_t listType = list != nullptr ? list->name : event->type;
    if (!IsEffectEventType(listType, nullptr)) {
        const bool footContact =
            event->callerFlag2 != 0 && IsOneOf(event->type, {kFootContactType, kFootSlideType});
        if (!EventThrottle::Accept(&handler->throttle, list, event->throttleKey, footContact,
                                   event->throttleFlag, event->mirror))
            return out;
    }
    if (handler->IsEventSuppressed(event)) return out;
    if (ActorIsSettling(entity, event->type)) return out;
    if (event->mirror != 0) NamedEvent::Mirror(event);
    const EntityHandle sender = EntityOf(entity);
    if (AnswerValueMessage(event, sender)) return out;
    if (event->type == 0xad449e85797d237d && (SendFrom(sender, 0x51dfb0618870906f).payload[0] & 0xff) == 0)
        return out;
    if ((event->jointName != 0 || event->pointName != 0) && entity == nullptr) return out;
    Vec4 position[2];
    FixEventPoint(event, entity, position);

    const bool ready = CueServiceReady();
    switch (event->type) {
        case 0x07cf0d54e310e1b1:
        case 0x1415b308f53e0acc:
        case 0x7d266dbac0543f50: {
            const char* slotText =
                event->type == 0x1415b308f53e0acc ? GetSecondEventText(handler) : GetFirstEventText(handler);
            if (!ready || slotText == nullptr) break;
            char text[64];
            const int length =
                std::snprintf(text, sizeof(text), "%s_%s", AssetText(event->assetKey), slotText);
            const size_t kept =
                length < 0 ? 0 : std::min<size_t>(static_cast<size_t>(length), sizeof(text) - 1);
            PlayCue(out, HashName64(text, kept), event, sender, position, 0);
            break;
        }
        case 0x418f812b2f84b125: {
            if (!ready) break;
            const int32_t jointClass = GetJointClass(event->jointName);
            const LimbSurface* extra =
                jointClass == 2 ? &event->extras[0] : (jointClass == 3 ? &event->extras[1] : nullptr);
            PlayLimbCue(handler, out, event, position, event->callerFlag != 0, &event->limbs[jointClass],
                        extra);
            break;
        }
        case 0x9031c4845c02b651:
            if (ready) PlayCue(out, FormattedTextName(event), event, sender, position, 0);
            break;
        case 0x36b7cf45b65a6305:
            if (ready) {
                TypedValue reply;
                SendNamedMessage(&reply, SystemHandle(), 0xc49f6a3f5091adb6, SystemHandle(),
                                 TypedValue::MakeKey(event->assetKey), TypedValue::MakeInt(2));
            }
            break;
        case 0x53507c26f8f4b8b9:
            if (event->playable != 0) ForwardEvent(event);
            break;
        case 0x3e8bcdbea1c633f9:
        case 0x4136a5c6f61af720:
            ForwardEvent(event);
            break;
        case 0xad449e85797d237d:
            PlayCue(out, event->assetKey, event, sender, position, 0);
            break;
        case 0xc0d9313c7f55b23e:
            if (NamesHeldItem(event)) {
                DeliverToHeldItem(out, event);
            } else {
                SpawnEventEffect(handler, out, event, position);
            }
            break;
        case 0x181a30380e248724:
        case 0x1b0cfe37a309cda8:
        case 0x9c9b61987c96cc71:
            break;
        default: {
            TypedValue reply;
            SendNamedMessage(&reply, EntityHandle{}, event->type, SystemHandle(),
                             TypedValue::MakePointer(event, ValueTag::Record));
            break;
        }
    }
    if (out->id != 0 && !IsEffectEventType(event->type, list))
        EventThrottle::Record(&handler->throttle, event->throttleKey);
    return out;
}

void NamedEventHandler::AddCueSet(NamedEventHandler* handler, const CueSet* set, int32_t state) {
    CueSetList& list = handler->cueSets;
    if (list.count >= CueSetList::kCapacity) return;
    list.entries[list.count++] = {set, state};
}

void NamedEventHandler::RemoveCueSets(NamedEventHandler* handler, int32_t state, uint16_t mask) {
    CueSetList& list = handler->cueSets;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
        const CueSetList::Entry& entry = list.entries[i];
        const bool inside = entry.set != nullptr && (entry.set->flags & ~mask) == 0;
        if (entry.state == state && inside) continue;
        list.entries[kept++] = entry;
    }
    list.count = kept;
}

void NamedEventHandler::ClearCueSets(NamedEventHandler* handler) {
    handler->cueSets.count = 0;
}

void NamedEventHandler::SetSkipCurrent(NamedEventHandler* handler, uint8_t value) {
    handler->cueSets.skipCurrent = value;
}

void NamedEventHandler::RelocateCueSets(NamedEventHandler* handler, ptrdiff_t delta, const void* begin,
                                        const void* end) {
    CueSetList& list = handler->cueSets;
    const auto* low = static_cast<const uint8_t*>(begin);
    const auto* high = static_cast<const uint8_t*>(end);
    for (uint32_t i = 0; i < list.count; ++i) {
        const auto* at = reinterpret_cast<const uint8_t*>(list.entries[i].set);
        if (at >= low && at < high) list.entries[i].set = reinterpret_cast<const CueSet*>(at + delta);
    }
}
