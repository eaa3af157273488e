#include "events/family_b_entity.h"

#include "engine/world/spawned_object.h"
#include "events/event_service.h"
#include "events/participant_lookup.h"

FamilyBEntity::FamilyBEntity() {
    EventInstanceHandle::Copy(&instance, EventInstanceHandle::None);
    recentInstances.storage = recentInstances.inlineStorage;
}

FamilyBEntity::~FamilyBEntity() {
    CountedResource::ReleaseField(&resourceA);
    CountedResource::ReleaseField(&resourceB);
    // A stale companion handle is left as it was: whatever it named is gone already.
    if (WorldEntity* object = companion.ResolveAndTouch()) {
        SpawnedObject::Despawn(object);
        companion.Clear();
    }
    EventInstanceHandle::Release(&startRequest.instance);
    EventInstanceHandle::Release(&instance);
}

void FamilyBEntity::GetResponseSetKey(uint64_t* out) const {
    *out = responseSetKey != 0 ? responseSetKey : kDefaultResponseSetKey;
}

WorldEntity* FamilyBEntity::GetAuxiliary() const {
    EventLockScope lock;
    return auxiliary.ResolveAndTouch();
}

void FamilyBEntity::CopyOwnerHandle(EntityHandle* out) const {
    EventLockScope lock;
    *out = owner;
}

bool FamilyBEntity::IsInstanceKey(uint64_t key) const {
    EventLockScope lock;
    if (!instance.IsLive()) return false;
    const EventInstance* live = instance.instance;
    return (live->flags & kActiveInstanceFlag) != 0 && live->eventKey == key;
}

void FamilyBEntity::GetStyleKeys(uint32_t eventFlags, uint64_t* out1, uint64_t* out2, uint64_t* out3) const {
    *out1 = styleKeys[0];
    *out2 = styleKeys[1];
    *out3 = styleKeys[2];
    if ((eventFlags & kDefaultStyleBit) == 0 || (eventFlags & kOwnStyleBit) != 0) return;
    if (*out1 == 0) *out1 = GetEventServiceShared()->alternateContentSet != 0 ? kAlternateFirstStyleKey : kFirstStyleKey;
    if (*out2 == 0) {
        *out2 = kSecondStyleKey;
        *out3 = kThirdStyleKey;
    }
}

void FamilyBEntity::SetInstance(const EventInstanceHandle& handle, std::source_location loc) {
    EventLockScope lock(loc);
    EventInstanceHandle::Assign(&instance, handle);
}
