/*
 * Keeps each owner's children as a singly linked list whose head sits in one table keyed by the
 * owner's address, behind one mutex. Attaching appends at the tail, so a walk from FirstChild
 * through NextSibling meets the children in attachment order, and ReleaseChildren unhooks the
 * whole list before it deletes anything. The walks lock for one step at a time, so a child they
 * return is good only until its owner's children are released.
 */
#include "engine/actors/attached_children.h"

#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// The first child of each owner that has any; children link to their next sibling.
struct ChildTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, AttachedChild*> first;
};

// Never destroyed: owners destroyed during the program's exit still give their children back.
ChildTable& Children() {
    static ChildTable* const table = new ChildTable;
    return *table;
}

}  // namespace

AttachedChild::AttachedChild(uint64_t kind, uint64_t typeKey) : kind(kind), definitionRecord{typeKey} {}

// Parameters fill the array from the front and the first parameterCount slots are the ones read. A
// key already present is replaced even when all eight slots are taken.
bool AttachedChild::SetParameter(AttachedChild* child, uint64_t key, const TypedValue& value) {
    for (int32_t i = 0; i < child->parameterCount; ++i) {
        if (child->parameters[i].key != key) continue;
        child->parameters[i].value = value;
        return true;
    }
    if (child->parameterCount == kParameterCapacity) return false;
    child->parameters[child->parameterCount++] = {key, value};
    return true;
}

// The result points into the child's own array, so a later SetParameter of the same key changes
// what it shows.
const TypedValue* AttachedChild::FindParameter(const AttachedChild* child, uint64_t key) {
    for (int32_t i = 0; i < child->parameterCount; ++i) {
        if (child->parameters[i].key == key) return &child->parameters[i].value;
    }
    return nullptr;
}

void AttachedChild::HandleMessage(NamedMessage* message) {
    // The count runs on past the capacity: after ten messages it is 10 while the array holds the
    // first eight ids.
    if (messageCount < kMessageCapacity) messages[messageCount] = message->id;
    ++messageCount;
}

namespace Entity {

AttachedChild* FirstChild(const WorldEntity* entity) {
    const std::lock_guard guard(Children().mutex);
    const auto found = Children().first.find(entity);
    return found == Children().first.end() ? nullptr : found->second;
}

AttachedChild* NextSibling(const AttachedChild* child) {
    if (child == nullptr) return nullptr;
    const std::lock_guard guard(Children().mutex);
    return child->nextSibling;
}

bool AttachChild(WorldEntity* owner, AttachedChild* child) {
    if (owner == nullptr || child == nullptr) return false;
    const std::lock_guard guard(Children().mutex);
    // The link is reset, so the child must not be in a list already: those behind it there would
    // be cut off.
    child->nextSibling = nullptr;
    child->owner = owner;
    // For a first child this makes a null head, and the walk stops at once with link on the head
    // itself; otherwise it ends on the last sibling's null link.
    AttachedChild*& first = Children().first[owner];
    AttachedChild** link = &first;
    while (*link != nullptr) link = &(*link)->nextSibling;
    *link = child;
    return true;
}

AttachedChild* SpawnAttachedChild(WorldEntity* owner, uint64_t typeKey) {
    if (owner == nullptr) return nullptr;
    AttachedChild* child = nullptr;
    try {
        child = new AttachedChild(AttachedChild::kSpawnedKind, typeKey);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    AttachChild(owner, child);
    return child;
}

void ReleaseChildren(const WorldEntity* entity) {
    AttachedChild* child = nullptr;
    {
        const std::lock_guard guard(Children().mutex);
        const auto found = Children().first.find(entity);
        if (found == Children().first.end()) return;
        child = found->second;
        // With the entry gone, FirstChild finds nothing for this entity while the deletes run.
        Children().first.erase(found);
    }
    // Outside the lock: a child's own destruction gives back any children it has.
    while (child != nullptr) {
        AttachedChild* next = child->nextSibling;
        delete child;
        child = next;
    }
}

int32_t ChildCount(const WorldEntity* entity) {
    int32_t count = 0;
    for (AttachedChild* child = FirstChild(entity); child != nullptr; child = NextSibling(child)) ++count;
    return count;
}

}  // namespace Entity

namespace EntityChildren {

AttachedChild* GetByKind(const WorldEntity* entity, uint64_t kind, int32_t index) {
    for (AttachedChild* child = Entity::FirstChild(entity); child != nullptr;
         child = Entity::NextSibling(child)) {
        if (child->kind != kind) continue;
        // Only children of the kind use up the index: 1 passes over the first match and returns
        // the second. A negative index finds none.
        if (index-- == 0) return child;
    }
    return nullptr;
}

}  // namespace EntityChildren
