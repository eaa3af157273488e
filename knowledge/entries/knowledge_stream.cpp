/*
 * Carries a knowledge container across a state stream as a fixed header followed by a counted list
 * of 16-byte entries. Write and Read handle the fields in the same order, so a change to one needs
 * the same change in the other and in the size constants. Size and Write walk the entries under
 * the shared lock, while Read takes the exclusive lock only once its input is complete.
 */
#include "knowledge/entries/knowledge_stream.h"

#include <algorithm>

#include "knowledge/entries/actor_knowledge.h"

namespace {

struct StreamedEntry {
    uint64_t key;
    int32_t kind;
    int32_t level;
};

template <typename Visit>
void ForEachValidEntry(const ActorKnowledge* knowledge, Visit&& visit) {
    const ActorKnowledge::Iterator end = knowledge->End();
    for (ActorKnowledge::Iterator it = knowledge->Begin(); it != end; it = it->Next) {
        if (it->IsValid() && !visit(it)) return;
    }
}

size_t ValidEntryCount(const ActorKnowledge* knowledge) {
    size_t count = 0;
    ForEachValidEntry(knowledge,
                      [&](const KnowledgeEntryBase*) { return ++count < KnowledgeStream::kMaxEntries; });
    return count;
}

}  // namespace

namespace KnowledgeStream {

size_t Size(const ActorKnowledge* knowledge) {
    if (knowledge == nullptr) return kHeaderSize;
    auto* held = const_cast<ActorKnowledge*>(knowledge);
    held->Lock.LockShared();
    const size_t count = ValidEntryCount(knowledge);
    held->Lock.UnlockShared();
    return kHeaderSize + count * kEntrySize;
}

bool Write(const ActorKnowledge* knowledge, StreamWriter* out, bool fullDetail) {
    if (knowledge == nullptr) {
        // The zeros fill a whole header, and its last byte is the entry count, so Read finds no
        // entries after it.
        const uint8_t empty[kHeaderSize] = {};
        return out->Put(empty, sizeof(empty));
    }
    auto* held = const_cast<ActorKnowledge*>(knowledge);
    held->Lock.LockShared();
    out->PutValue(knowledge->Flags);
    out->PutValue(knowledge->OverrideASet);
    out->PutValue(knowledge->OverrideBSet);
    out->PutValue(knowledge->OverrideA);
    out->PutValue(knowledge->OverrideB);
    out->PutValue(knowledge->MaxDistance);
    const size_t remaining = out->Remaining();
    // One byte is held back for the count itself: with 40 bytes left, (40 - 1) / 16 leaves room
    // for 2 entries.
    const size_t room = remaining < 1 ? 0 : (remaining - 1) / kEntrySize;
    const auto count = static_cast<uint8_t>(fullDetail ? std::min(ValidEntryCount(knowledge), room) : 0);
    out->PutValue(count);
    uint8_t written = 0;
    ForEachValidEntry(knowledge, [&](const KnowledgeEntryBase* entry) {
        // With a count of 0 the walk still visits the first valid entry, so this test has to come
        // before any write.
        if (written == count) return false;
        out->PutValue(entry->Key);
        out->PutValue(entry->Kind);
        out->PutValue(entry->Level);
        return ++written < count;
    });
    held->Lock.UnlockShared();
    return out->ok;
}

bool Read(ActorKnowledge* knowledge, StreamReader* in) {
    uint8_t flags = 0;
    uint8_t overrideASet = 0;
    uint8_t overrideBSet = 0;
    float overrideA = 0.0f;
    float overrideB = 0.0f;
    float maxDistance = 0.0f;
    uint8_t count = 0;
    in->TakeValue(&flags);
    in->TakeValue(&overrideASet);
    in->TakeValue(&overrideBSet);
    in->TakeValue(&overrideA);
    in->TakeValue(&overrideB);
    in->TakeValue(&maxDistance);
    in->TakeValue(&count);
    // The count is one byte, so it cannot exceed the 255 places here.
    StreamedEntry entries[kMaxEntries];
    for (uint8_t i = 0; i < count; ++i) {
        in->TakeValue(&entries[i].key);
        in->TakeValue(&entries[i].kind);
        in->TakeValue(&entries[i].level);
    }
    if (!in->ok) return false;
    // The part has been consumed by now, which leaves the reader at whatever follows even without
    // a container.
    if (knowledge == nullptr) return true;
    knowledge->Lock.LockExclusive();
    knowledge->Flags = flags;
    knowledge->OverrideASet = overrideASet;
    knowledge->OverrideBSet = overrideBSet;
    knowledge->OverrideA = overrideA;
    knowledge->OverrideB = overrideB;
    knowledge->MaxDistance = maxDistance;
    for (uint8_t i = 0; i < count; ++i) {
        if (KnowledgeEntryBase* entry = knowledge->FindByKey(entries[i].key)) {
            entry->Kind = entries[i].kind;
            entry->Level = entries[i].level;
        }
    }
    knowledge->Lock.UnlockExclusive();
    return true;
}

}  // namespace KnowledgeStream
