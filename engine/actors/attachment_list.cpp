/*
 * Keeps a list of handles for each owner address behind one lock, along with the call site of the
 * last re-attachment. Reattach resolves both handles, places the entity and then files it through
 * Add, while HandOverAttachments leaves these lists alone and moves the object kept by
 * SpawnAttachments. An owner's list stays until Release or Reset.
 */
#include "engine/actors/attachment_list.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/world/spawn_attachments.h"

namespace {

struct Lists {
    std::mutex lock;
    std::unordered_map<const WorldEntity*, std::vector<EntityHandle>> byOwner;
    std::source_location lastSite;
};

Lists& TheLists() {
    // Made on first use and never destroyed, so calls during the program's exit still find it.
    static Lists* lists = new Lists;
    return *lists;
}

}  // namespace

namespace AttachmentList {

bool Add(const WorldEntity* owner, const WorldEntity* attached) {
    if (owner == nullptr || attached == nullptr) return false;
    Lists& lists = TheLists();
    const std::lock_guard hold(lists.lock);
    std::vector<EntityHandle>& list = lists.byOwner[owner];
    // Checked before the push, so a list stops at 64 entries. Duplicates are not looked for: an
    // entity added twice takes two of them.
    if (static_cast<int32_t>(list.size()) >= kCapacity) return false;
    list.push_back(attached->GetHandle());
    return true;
}

int32_t Count(const WorldEntity* owner) {
    Lists& lists = TheLists();
    const std::lock_guard hold(lists.lock);
    // Add turns a null owner away, so null counts 0 like an owner without a list.
    const auto it = lists.byOwner.find(owner);
    return it != lists.byOwner.end() ? static_cast<int32_t>(it->second.size()) : 0;
}

EntityHandle Get(const WorldEntity* owner, int32_t index) {
    Lists& lists = TheLists();
    const std::lock_guard hold(lists.lock);
    const auto it = lists.byOwner.find(owner);
    if (it == lists.byOwner.end() || index < 0 || index >= static_cast<int32_t>(it->second.size())) return {};
    return it->second[static_cast<size_t>(index)];
}

void Remove(const WorldEntity* owner, int32_t index) {
    Lists& lists = TheLists();
    const std::lock_guard hold(lists.lock);
    const auto it = lists.byOwner.find(owner);
    if (it == lists.byOwner.end() || index < 0 || index >= static_cast<int32_t>(it->second.size())) return;
    // Later entries drop by one index: with three entries, removing 1 puts the old entry 2 at 1. A
    // loop that removes as it goes should run from the end.
    it->second.erase(it->second.begin() + index);
}

void Release(const WorldEntity* owner) {
    Lists& lists = TheLists();
    const std::lock_guard hold(lists.lock);
    lists.byOwner.erase(owner);
}

void Reset() {
    Lists& lists = TheLists();
    const std::lock_guard hold(lists.lock);
    lists.byOwner.clear();
}

}  // namespace AttachmentList

namespace Attachment {

bool Reattach(const EntityHandle& attachment, const EntityHandle& newOwner, const Transform& local,
              std::source_location loc) {
    WorldEntity* attached = attachment.Resolve();
    WorldEntity* owner = newOwner.Resolve();
    {
        Lists& lists = TheLists();
        const std::lock_guard hold(lists.lock);
        // Recorded before the handles are checked, so a failed call counts as the last site too.
        // The block gives the lock up before Add, which takes the same non-recursive mutex.
        lists.lastSite = loc;
    }
    if (attached == nullptr || owner == nullptr) return false;
    Transform::Multiply(&attached->transform, &local, &owner->transform);
    // A full list gives false as well, with the transform already written.
    return AttachmentList::Add(owner, attached);
}

std::source_location LastReattachSite() {
    Lists& lists = TheLists();
    const std::lock_guard hold(lists.lock);
    return lists.lastSite;
}

}  // namespace Attachment

bool HandOverAttachments(WorldEntity* successor, WorldEntity* source) {
    if (source == nullptr || successor == nullptr) return false;
    AttachmentObject* object = SpawnAttachments::GetAttachment(source);
    // A source without an object counts as success, and the successor is left as it was.
    if (object == nullptr) return true;
    SpawnAttachments::SetAttachment(source, nullptr);
    SpawnAttachments::SetAttachment(successor, object);
    return true;
}
