/*
 * Records the action requests given to sinks and components, passes performed hits to one
 * registered delivery function, and finds the component that belongs to an item. Item entities
 * carry their component inside them; other entities are looked up in a fixed table guarded by a
 * mutex. Sinks and components draw from one atomic sequence, so their last calls can be put in
 * order.
 */
#include "engine/interaction/item_component.h"

#include "engine/interaction/item_entity.h"

#include <atomic>
#include <mutex>

namespace {

constexpr int32_t kAttachmentCapacity = 256;

struct Attachment {
    const WorldEntity* item;
    ItemComponent* component;
};

std::mutex g_attachmentLock;
Attachment g_attachments[kAttachmentCapacity];
std::atomic<int64_t> g_sequence{0};
std::atomic<ItemComponent::HitDelivery> g_hitDelivery{nullptr};

}  // namespace

void ActionSink::Submit(const ItemActionRequest& request) {
    // The slots are reused in a ring: with kKept at 8, the tenth request (submitted is 9)
    // overwrites slot 1.
    kept[submitted % kKept] = request;
    ++submitted;
    lastSequence = ++g_sequence;
}

const ItemActionRequest* ActionSink::GetRecent(int32_t back) const {
    if (back < 0 || back >= kKept || back >= submitted) return nullptr;
    // After ten requests, back 0 reads slot 9 % 8 = 1 and back 7 reads slot 2, the oldest one
    // kept.
    return &kept[(submitted - 1 - back) % kKept];
}

ItemComponent::HitDelivery ItemComponent::SetHitDelivery(HitDelivery delivery) {
    return g_hitDelivery.exchange(delivery);
}

void ItemComponent::PerformAction(ItemComponent* component, const ItemActionRequest* request) {
    // Recorded before the hit checks, so requests that deliver nothing are counted as performed
    // too.
    component->lastPerformed = *request;
    ++component->performed;
    component->lastSequence = ++g_sequence;
    if ((request->flags0 & ItemActionRequest::kHit) == 0) return;
    if (!request->hitEntity.IsLive() && !request->target.IsLive()) return;
    // Loaded once, so that a concurrent SetHitDelivery(nullptr) cannot fall between the test and
    // the call.
    const HitDelivery delivery = g_hitDelivery.load();
    if (delivery == nullptr) return;
    ++component->hitsDelivered;
    delivery(component, request);
}

bool ItemComponent::Attach(const WorldEntity* item, ItemComponent* component) {
    const std::lock_guard<std::mutex> hold(g_attachmentLock);
    Attachment* free = nullptr;
    for (Attachment& a : g_attachments) {
        if (a.item == item) {
            a.component = component;
            if (component == nullptr) a.item = nullptr;
            return true;
        }
        // The first free slot is only remembered, since the item's own entry may come later in the
        // table; filling it at once could bind the item twice.
        if (a.item == nullptr && free == nullptr) free = &a;
    }
    // Unbinding an item that has no entry counts as success.
    if (component == nullptr) return true;
    if (free == nullptr) return false;
    *free = Attachment{item, component};
    return true;
}

void ItemComponent::ResetAttachmentsForTests() {
    const std::lock_guard<std::mutex> hold(g_attachmentLock);
    for (Attachment& a : g_attachments) a = Attachment{};
}

namespace Entity {

ItemComponent* GetItemComponent(const WorldEntity* item) {
    if (item == nullptr) return nullptr;
    if (ItemEntity* entity = ItemEntity::Cast(const_cast<WorldEntity*>(item))) return &entity->component;
    const std::lock_guard<std::mutex> hold(g_attachmentLock);
    for (const Attachment& a : g_attachments)
        if (a.item == item) return a.component;
    return nullptr;
}

}  // namespace Entity
