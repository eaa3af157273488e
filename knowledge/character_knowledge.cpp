#include "knowledge/character_knowledge.h"

namespace {

template <typename T>
void MoveIfInside(T*& pointer, ptrdiff_t delta, const void* from, const void* to) {
    const auto at = reinterpret_cast<uintptr_t>(pointer);
    if (at >= reinterpret_cast<uintptr_t>(from) && at < reinterpret_cast<uintptr_t>(to))
        pointer = reinterpret_cast<T*>(at + delta);
}

}  // namespace

CharacterKnowledge::CharacterKnowledge(uint64_t profileId) : ActorKnowledge(profileId) {
    PointerList64::Clear(&relevant);
}

void CharacterKnowledge::Attach(const EntityHandle& owner) {
    SetOwner(owner);
    first = last = nullptr;
    PointerList64::Clear(&relevant);
    PrimaryKey = IndexedHandle{};
    SecondaryKey = 0;
}

void CharacterKnowledge::Relocate(ptrdiff_t delta, const void* from, const void* to) {
    MoveIfInside(first, delta, from, to);
    MoveIfInside(last, delta, from, to);
    for (KnowledgeEntryBase* entry = first; entry != nullptr; entry = entry->Next) {
        MoveIfInside(entry->Next, delta, from, to);
        MoveIfInside(entry->Prev, delta, from, to);
        entry->Relocate(delta, from, to);
    }
    PointerList64::Relocate(&relevant, delta, from, to);
}

void CharacterKnowledge::Tick(Character* /*argument*/) {
    ++tickCount;
    for (KnowledgeEntryBase* entry = first; entry != nullptr; entry = entry->Next) entry->Update();
    for (KnowledgeEntryBase* entry = first; entry != nullptr;) {
        KnowledgeEntryBase* next = entry->Next;
        if (entry->ShouldRemove()) Remove(entry);
        entry = next;
    }
}

void CharacterKnowledge::Remove(KnowledgeEntryBase* entry) {
    if (entry == nullptr) return;
    PointerList64::Remove(&relevant, entry);
    UnlinkEntry(entry);
    entry->Reset(Owner, nullptr, 0);
}

KnowledgeEntryBase* CharacterKnowledge::GetPrimaryEntry() const {
    return PrimaryKey.IsValid() ? FindByIndexHandle(PrimaryKey) : nullptr;
}

KnowledgeEntryBase* CharacterKnowledge::GetSecondaryEntry() const {
    return SecondaryKey != 0 ? FindByKey(SecondaryKey) : nullptr;
}

void CharacterKnowledge::AppendEntry(KnowledgeEntryBase* entry) {
    entry->Prev = last;
    entry->Next = nullptr;
    if (last != nullptr) {
        last->Next = entry;
    } else {
        first = entry;
    }
    last = entry;
}

void CharacterKnowledge::UnlinkEntry(KnowledgeEntryBase* entry) {
    if (entry == nullptr) return;
    if (entry->Prev != nullptr) {
        entry->Prev->Next = entry->Next;
    } else if (first == entry) {
        first = entry->Next;
    }
    if (entry->Next != nullptr) {
        entry->Next->Prev = entry->Prev;
    } else if (last == entry) {
        last = entry->Prev;
    }
    entry->Next = entry->Prev = nullptr;
}

int32_t CharacterKnowledge::EntryCount() const {
    int32_t count = 0;
    for (const KnowledgeEntryBase* entry = first; entry != nullptr; entry = entry->Next) ++count;
    return count;
}
