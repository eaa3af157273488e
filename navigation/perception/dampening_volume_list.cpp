/*
 * Works out how strongly volumes dampen a stimulus category at a point. A volume gets its category
 * mask when it is made, enters the pending bank, and is moved by the next running frame step into
 * the published bank, replacing what was there. Queries scan both banks under the shared lock,
 * while adding and stepping take the same lock exclusively.
 */
#include "navigation/perception/dampening_volume_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/data/area_registry.h"
#include "engine/world/world.h"
#include "options/frame_state.h"

namespace {

// The mask of the category set registered under the key, falling back to the default set.
void ResolveCategory(DampeningVolume* volume, uint64_t categoryKey) {
    const void* set = NameRegistry::Get(categoryKey);
    if (set == nullptr) {
        categoryKey = DampeningVolume::kDefaultCategoryKey;
        set = NameRegistry::Get(categoryKey);
    }
    // The stored key is the one looked up last, so after a fallback it is the default key and not
    // the caller's. If that is unregistered too, the mask stays 0 and queries skip the volume.
    volume->categoryKey = categoryKey;
    volume->categoryMask = 0;
    // The mask is copied here, so a set changed later does not affect volumes already made.
    if (set != nullptr) std::memcpy(&volume->categoryMask, set, sizeof(volume->categoryMask));
}

float SphereAttenuation(const DampeningVolume& volume, const Vec4& point) {
    const Vec4 centre{volume.sphere.centre[0], volume.sphere.centre[1], volume.sphere.centre[2], 0.0f};
    const float d = std::sqrt(DistanceSquared3(centre, point));
    const float full = volume.sphere.fullRadius;
    const float fade = volume.sphere.fadeRadius;
    if (d > std::max(full, fade)) return 0.0f;
    // With full 5 and fade 10, a point 7.5 away gets 1 - 2.5 / 5 = 0.5. A fade radius not above
    // the full one gives a hard edge, and a point exactly at the full radius then gets 0.
    if (fade > full) {
        if (d <= full) return 1.0f;
        if (d >= fade) return 0.0f;
        return std::clamp(1.0f - (d - full) / (fade - full), 0.0f, 1.0f);
    }
    return d < full ? 1.0f : 0.0f;
}

float AreaAttenuation(const DampeningVolume& volume, const Vec4& point) {
    const NamedArea* area = DataService::FindArea(volume.area.areaKey);
    // An area that cannot be found dampens fully at every point, like one that contains the point.
    if (area == nullptr) return 1.0f;
    Vec4 closest;
    if (DataService::AreaContains(area, point, &closest)) return 1.0f;
    const float d = std::sqrt(DistanceSquared3(closest, point));
    const float fade = volume.area.fadeDistance;
    // With a fade distance of 10, a point 4 outside the area gets 0.6. A fade of 0 reaches no
    // further than the area's edge, and a negative one dampens fully at any distance.
    if (fade > 0.0f) return std::clamp(1.0f - d / fade, 0.0f, 1.0f);
    if (fade == 0.0f) return d == 0.0f ? 1.0f : 0.0f;
    return 1.0f;
}

float Attenuation(const DampeningVolume& volume, const Vec4& point) {
    switch (volume.kind) {
        case DampeningVolume::kSphere:
            return SphereAttenuation(volume, point);
        case DampeningVolume::kArea:
            return AreaAttenuation(volume, point);
        default:
            return 1.0f;
    }
}

// Bit category mod 32, its 32-bit word sign-extended: category 31 tests bits 31 to 63.
uint64_t CategoryTestWord(int32_t category) {
    // Categories 32 apart share a bit: 33 tests bit 1, as category 1 does. The unsigned cast makes
    // -1 test as 31.
    const int32_t word = static_cast<int32_t>(1u << (static_cast<uint32_t>(category) % 32u));
    return static_cast<uint64_t>(static_cast<int64_t>(word));
}

}  // namespace

void DampeningVolume::MakeSphere(DampeningVolume* volume, uint64_t categoryKey, const Vec4& centre,
                                 float fullRadius, float fadeRadius) {
    // Clearing has to come first, since it would wipe the key and mask that ResolveCategory
    // writes. It also zeroes the union bytes a sphere or area leaves unused.
    std::memset(static_cast<void*>(volume), 0, sizeof(*volume));
    ResolveCategory(volume, categoryKey);
    volume->kind = kSphere;
    volume->sphere.centre[0] = centre.x;
    volume->sphere.centre[1] = centre.y;
    volume->sphere.centre[2] = centre.z;
    volume->sphere.centre[3] = centre.w;
    volume->sphere.fullRadius = fullRadius;
    volume->sphere.fadeRadius = fadeRadius;
}

void DampeningVolume::MakeArea(DampeningVolume* volume, uint64_t categoryKey, uint64_t areaKey,
                               float fadeDistance) {
    std::memset(static_cast<void*>(volume), 0, sizeof(*volume));
    ResolveCategory(volume, categoryKey);
    volume->kind = kArea;
    volume->area.areaKey = areaKey;
    volume->area.fadeDistance = fadeDistance;
}

void DampeningVolume::Copy(DampeningVolume* to, const DampeningVolume& from) {
    std::memcpy(static_cast<void*>(to), &from, sizeof(*to));
}

void DampeningVolumeList::Construct(DampeningVolumeList* list) {
    list->lock.LockExclusive();
    for (DampeningVolume& volume : list->pending) volume.kind = 0;
    for (DampeningVolume& volume : list->published) volume.kind = 0;
    list->pendingCount = 0;
    list->publishedCount = 0;
    list->lock.UnlockExclusive();
}

void DampeningVolumeList::Add(DampeningVolumeList* list, const DampeningVolume& volume) {
    list->lock.LockExclusive();
    if (list->pendingCount < kBankCapacity)
        DampeningVolume::Copy(&list->pending[list->pendingCount++], volume);
    list->lock.UnlockExclusive();
}

void DampeningVolumeList::FrameStep(DampeningVolumeList* list) {
    const FrameState* state = GetFrameState();
    list->lock.LockExclusive();
    // Pending volumes are not cleared while paused, so volumes added over several paused frames
    // share the same 32 places.
    if (state != nullptr && state->frameStepSeconds != 0.0f) {
        for (uint32_t i = 0; i < list->pendingCount; ++i)
            DampeningVolume::Copy(&list->published[i], list->pending[i]);
        // Entries past the count are stale and never read. With nothing pending the count becomes
        // 0, so a producer has to add its volume again to keep it in effect.
        list->publishedCount = list->pendingCount;
        list->pendingCount = 0;
    }
    list->lock.UnlockExclusive();
}

float DampeningVolumeList::Query(DampeningVolumeList* list, const Vec4& point, int32_t category) {
    const uint64_t test = CategoryTestWord(category);
    float result = 0.0f;
    list->lock.LockShared();
    auto scan = [&](const DampeningVolume* bank, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            if ((bank[i].categoryMask & test) == 0) continue;
            // Overlapping volumes do not add up: 0.4 and 0.7 give 0.7.
            result = std::max(result, Attenuation(bank[i], point));
        }
    };
    scan(list->pending, list->pendingCount);
    scan(list->published, list->publishedCount);
    list->lock.UnlockShared();
    return result;
}

DampeningVolumeList* GetDampeningVolumeList() {
    // The list is made once, on first use, and is never deleted.
    static DampeningVolumeList* list = [] {
        auto* made = new DampeningVolumeList{};
        DampeningVolumeList::Construct(made);
        return made;
    }();
    return list;
}
