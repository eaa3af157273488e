/*
 * Buffers perceived records and commands between ticks, then applies them to entries drawn from a
 * preallocated pool. Tick fixes the order: commands, records, entry updates, removals, the threat
 * latch, the relevant list and last the gate flags. A pool slot counts as free while its entry is
 * not valid, and the list from first to last is what the matching and update passes walk. Primary
 * and secondary selection run outside Tick and store keys, not pointers, so the entry is looked up
 * again at each use. Attach must come first, because it allocates both blocks.
 */
#include "knowledge/character_knowledge.h"

#include <cfloat>
#include <new>

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/memory/memory.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "knowledge/entries/best_subject_choice.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/knowledge_run_counts.h"
#include "knowledge/relation_table.h"

namespace {

// Records are built in place in slots of fixed size, so a larger one would overwrite its
// neighbour. A new descriptor type that can be queued belongs in this check too.
static_assert(sizeof(TrackedRecordA) <= CharacterKnowledge::kRecordSlotSize &&
                  sizeof(TrackedRecordB) <= CharacterKnowledge::kRecordSlotSize &&
                  sizeof(TrackedRecordC) <= CharacterKnowledge::kRecordSlotSize &&
                  sizeof(TrackedRecordD) <= CharacterKnowledge::kRecordSlotSize &&
                  sizeof(TrackedRecordE) <= CharacterKnowledge::kRecordSlotSize,
              "every descriptor record fits a queue slot");

// Keys made for entries that have no subject, combined with the counter.
constexpr uint64_t kNoSubjectKey = 0x3d0052467a600478;

KnowledgeEntryA* EntryAt(void* block, int32_t i) {
    return static_cast<KnowledgeEntryA*>(block) + i;
}

// Steps by the slot size in bytes, not by sizeof(TrackedRecord), because the queued types differ
// in size: slot 3 starts at byte 1536.
TrackedRecord* RecordAt(void* queue, int32_t i) {
    return reinterpret_cast<TrackedRecord*>(static_cast<unsigned char*>(queue) +
                                            static_cast<size_t>(i) * CharacterKnowledge::kRecordSlotSize);
}

// The key continued over the counter's bytes, as a name hash continues over text.
uint64_t CombineKey(uint64_t key, uint32_t counter) {
    // Takes the counter low byte first and always four bytes, so the result does not depend on the
    // machine's byte order. Counter 0x0102 supplies 0x02, 0x01, 0x00, 0x00, and the zero bytes
    // still multiply the key.
    for (int32_t i = 0; i < 4; ++i) {
        key ^= (counter >> (8 * i)) & 0xffu;
        key *= 0x100000001b3ull;
    }
    return key;
}

// Entries of levels 2 and 3 are the likeliest to be about a record's subject, then 1 and 4.
int32_t MatchPriority(int32_t level) {
    // The numbers only rank entries against each other. The 0 of an unlisted level does not bar an
    // entry, since MatchEntry starts at priority 0 and skips only lower ones.
    switch (level) {
        case 0:
            return 3;
        case 1:
        case 4:
            return 5;
        case 2:
        case 3:
            return 10;
        default:
            return 0;
    }
}

float DistanceBetween(const TrackedRecord* record, const KnowledgeEntryBase* entry) {
    HandleAndTransform a;
    HandleAndTransform b;
    record->GetPosition(&a);
    entry->GetPosition(&b);
    return Distance3(a.transform.position, b.transform.position);
}

// Shifts a pointer by delta bytes when it lies in the half-open range from..to. With the range
// 0x1000 to 0x2000 and delta 0x500, 0x1800 becomes 0x1d00, while 0x2000 is left alone.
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

CharacterKnowledge::~CharacterKnowledge() {
    if (recordQueue != nullptr) {
        // Only the first queuedCount slots hold constructed records; the rest is raw memory and
        // must not be destroyed.
        for (int32_t i = 0; i < queuedCount; ++i) RecordAt(recordQueue, i)->~TrackedRecord();
        MemFree(recordQueue, static_cast<size_t>(kQueueCapacity) * kRecordSlotSize);
    }
    if (entryBlock != nullptr) {
        // Attach constructs the whole pool, so every slot is destroyed here, linked or not.
        for (int32_t i = 0; i < kEntryCapacity; ++i) EntryAt(entryBlock, i)->~KnowledgeEntryA();
        MemFree(entryBlock, sizeof(KnowledgeEntryA) * kEntryCapacity);
    }
}

void CharacterKnowledge::Attach(const EntityHandle& owner) {
    SetOwner(owner);
    first = last = nullptr;
    PointerList64::Clear(&relevant);
    PrimaryKey = IndexedHandle{};
    SecondaryKey = 0;
    keyCounter = 0;
    ThreatLatched = 0;
    ThreatStamp = kInvalidTime;
    // Both blocks are kept when Attach runs again. If an allocation fails the pointer stays null,
    // and the container then makes no entries or queues no records.
    if (entryBlock == nullptr) {
        entryBlock = MemAlloc(sizeof(KnowledgeEntryA) * kEntryCapacity);
        if (entryBlock != nullptr) {
            for (int32_t i = 0; i < kEntryCapacity; ++i) new (EntryAt(entryBlock, i)) KnowledgeEntryA();
        }
    }
    if (recordQueue == nullptr) recordQueue = MemAlloc(static_cast<size_t>(kQueueCapacity) * kRecordSlotSize);
}

void CharacterKnowledge::Perceive(const TrackedRecord* descriptor) {
    if (descriptor == nullptr || recordQueue == nullptr) return;
    if (!Accepts(descriptor)) {
        const Character* character = Character::Cast(Owner.Resolve());
        // A refusal is counted only when the owner is a character that cannot act now; other
        // refusals leave no trace.
        if (character != nullptr && !Character::CanActNow(character)) CountRecordRefusedNotActing();
        return;
    }
    const WorldEntity* owner = Owner.ResolveAndTouch();
    if (owner == nullptr || owner->IsOutOfAction()) return;
    EntityHandle subject;
    descriptor->GetSubjectHandle(&subject);
    if (subject == Owner) return;
    queueMutex.Lock();
    if (queuedCount < kQueueCapacity) {
        // The slot is raw memory until CloneInto fills it, so the count and the clone stay
        // together under the mutex. The time goes on the copy because the caller's descriptor is
        // const.
        TrackedRecord* slot = RecordAt(recordQueue, queuedCount++);
        descriptor->CloneInto(slot);
        slot->Stamp(GetOwnerClock()->now);
    }
    queueMutex.Unlock();
}

void CharacterKnowledge::ProcessQueued() {
    if (recordQueue == nullptr) return;
    const WorldEntity* owner = Owner.Resolve();
    for (int32_t i = 0; i < queuedCount; ++i) {
        TrackedRecord* record = RecordAt(recordQueue, i);
        CountRecordTaken();
        if (record->TypeHash() == kTrackedRecordATypeHash) CountEventHeard();
        // An entry made from an earlier record is already linked, so later records in the same
        // pass can match it instead of making a second entry.
        if (KnowledgeEntryBase* match = MatchEntry(record)) {
            // A match of another entry class still uses up the record, which then changes nothing.
            if (auto* entry = dynamic_cast<KnowledgeEntry*>(match)) entry->ApplyDescriptor(record);
        } else if (record->HasData()) {
            HandleAndTransform place;
            record->GetPosition(&place);
            // With the pool full, a record earns a place only if it lies nearer the owner than
            // MaxDistance. Tick calls UpdateMaxDistance after this pass, so the limit is the one
            // left from before.
            const bool room = FreeEntry() != nullptr ||
                              (owner != nullptr &&
                               MaxDistance > Distance3(owner->transform.position, place.transform.position));
            if (room) CreateEntry(record);
        }
        // Each record is destroyed whether it was used or dropped, because the next Perceive
        // builds a new one in the same slot.
        record->~TrackedRecord();
    }
    queuedCount = 0;
}

KnowledgeEntryBase* CharacterKnowledge::MatchEntry(const TrackedRecord* record) const {
    if (record->TypeHash() == kTrackedRecordBTypeHash &&
        (static_cast<const TrackedRecordB*>(record)->flags2 & TrackedRecordB::kMatchesNothing) != 0)
        return nullptr;
    KnowledgeEntryBase* best = nullptr;
    int32_t bestPriority = 0;
    float bestDistance = FLT_MAX;
    for (KnowledgeEntryBase* entry = first; entry != nullptr; entry = entry->Next) {
        if (!entry->Matches(record)) continue;
        const int32_t priority = MatchPriority(entry->Level);
        if (priority < bestPriority) continue;
        float distance = FLT_MAX;
        if (!entry->HasPosition()) {
            // An entry without a position is taken only while nothing of nonzero priority has been
            // chosen. It leaves the best distance at FLT_MAX, so a positioned entry of equal
            // priority replaces it.
            if (bestPriority != 0) continue;
        } else {
            distance = DistanceBetween(record, entry);
            // Distance decides only between equal priorities. A level 1 entry at 10 gives way to a
            // level 2 entry at 30, and a later level 3 entry also at 30 then replaces that one.
            if (distance > bestDistance && priority == bestPriority) continue;
        }
        best = entry;
        bestPriority = priority;
        bestDistance = distance;
    }
    return best;
}

KnowledgeEntryBase* CharacterKnowledge::FreeEntry() const {
    if (entryBlock == nullptr) return nullptr;
    for (int32_t i = 0; i < kEntryCapacity; ++i) {
        KnowledgeEntryA* entry = EntryAt(entryBlock, i);
        if (!entry->IsValid()) return entry;
    }
    return nullptr;
}

namespace {

// Whether the record's subject is a character of a team the owner's team is hostile to.
bool IsAboutHostile(const WorldEntity* owner, const TrackedRecord* record) {
    const Character* subject = Character::Cast(record->GetSubjectEntity());
    // The relation is asked from the owner's team towards the subject's, so the argument order
    // matters if relations are not mutual.
    return owner != nullptr && subject != nullptr && TeamRelations::Test(owner->team, subject->team);
}

}  // namespace

KnowledgeEntryBase* CharacterKnowledge::CreateEntry(const TrackedRecord* record) {
    if (FreeEntry() == nullptr) {
        KnowledgeEntryBase* farthest = nullptr;
        for (KnowledgeEntryBase* entry = first; entry != nullptr; entry = entry->Next) {
            // Entries without a position or at distance zero or less are never evicted. If all are
            // like that, farthest stays null, Remove ignores it and the second FreeEntry call
            // decides the result.
            if (!entry->HasPosition() || entry->GetDistance() <= 0.0f) continue;
            if (farthest == nullptr || entry->GetDistance() > farthest->GetDistance()) farthest = entry;
        }
        Remove(farthest);
    }
    KnowledgeEntryBase* entry = FreeEntry();
    if (entry == nullptr) return nullptr;
    AppendEntry(entry);
    entry->Initialise(Owner, record, MakeKey(record->GetSubjectEntity()));
    const WorldEntity* owner = Owner.Resolve();
    // An owner that no longer resolves is counted under id -1.
    CountEntryMade(owner != nullptr ? owner->id : -1, IsAboutHostile(owner, record));
    return entry;
}

uint64_t CharacterKnowledge::MakeKey(const WorldEntity* subject) {
    keyMutex.Lock();
    uint64_t key = 0;
    if (subject != nullptr) {
        key = subject->scriptId;
        // The first entry about a subject gets the plain script id; a further one gets that id
        // mixed with the next counter value. The mixed key is not looked up again.
        if (FindByKey(key) != nullptr) key = CombineKey(key, ++keyCounter);
    } else {
        key = CombineKey(kNoSubjectKey, ++keyCounter);
    }
    keyMutex.Unlock();
    return key;
}

void CharacterKnowledge::Relocate(ptrdiff_t delta, const void* from, const void* to) {
    // The list head moves first, and each Next before the walk follows it, so entries are read at
    // their new addresses. The memory must therefore already have been moved when this is called.
    MoveIfInside(first, delta, from, to);
    MoveIfInside(last, delta, from, to);
    for (KnowledgeEntryBase* entry = first; entry != nullptr; entry = entry->Next) {
        MoveIfInside(entry->Next, delta, from, to);
        MoveIfInside(entry->Prev, delta, from, to);
        entry->Relocate(delta, from, to);
    }
    PointerList64::Relocate(&relevant, delta, from, to);
}

void CharacterKnowledge::LatchThreat() {
    ThreatStamp = GetOwnerClock()->now;
    ThreatLatched = 1;
}

void CharacterKnowledge::QueueCommand(const IndexedHandle& key, int32_t code) {
    if (!key.IsValid()) return;
    commandMutex.Lock();
    commands[commandWrite] = Command{GetOwnerClock()->now, key, code};
    commandWrite = (commandWrite + 1) % kCommandCapacity;
    // A full ring gives up its oldest command, so a drain never meets one twice.
    if (commandCount == kCommandCapacity) {
        // After eight commands the write index has wrapped to 0. A ninth overwrites slot 0 and
        // moves both indices to 1, so the drain starts with the second command and the count stays
        // 8.
        commandRead = (commandRead + 1) % kCommandCapacity;
    } else {
        ++commandCount;
    }
    commandMutex.Unlock();
}

void CharacterKnowledge::DrainCommands() {
    commandMutex.Lock();
    for (int32_t i = 0; i < commandCount; ++i) {
        const Command& command = commands[(commandRead + i) % kCommandCapacity];
        KnowledgeEntryBase* entry = FindByIndexHandle(command.key);
        // The command is dropped, not kept for later, since the ring is emptied after the loop.
        if (entry == nullptr) continue;
        // Code 8 reaches any entry class but without its queue time; the other codes need a
        // KnowledgeEntry and pass the time along.
        if (command.code == 8) {
            entry->OnCommand();
        } else if (auto* full = dynamic_cast<KnowledgeEntry*>(entry)) {
            full->ApplyCommand(command.code, command.queuedAt);
        }
    }
    commandRead = commandWrite = commandCount = 0;
    commandMutex.Unlock();
}

void CharacterKnowledge::Tick(Character* /*argument*/) {
    ++tickCount;
    PreTick(nullptr, nullptr, nullptr);
    DrainCommands();
    ProcessQueued();
    UpdateMaxDistance();
    for (KnowledgeEntryBase* entry = first; entry != nullptr; entry = entry->Next) entry->Update();
    for (KnowledgeEntryBase* entry = first; entry != nullptr;) {
        // Remove clears the entry's links, so the next pointer has to be read beforehand.
        KnowledgeEntryBase* next = entry->Next;
        if (entry->ShouldRemove()) Remove(entry);
        entry = next;
    }
    if (AnyThreatUnlocked()) {
        LatchThreat();
    } else if (GetOwnerClock()->now - ThreatStamp > SecondsToTime(kThreatLatchSeconds)) {
        ThreatLatched = 0;
    }
    // Runs after the removals, so the list is built only from entries that remain.
    RebuildRelevant();
    const uint8_t gates = static_cast<uint8_t>((ComputeFlagA() ? kFlagA : 0) | (ComputeFlagB() ? kFlagB : 0));
    // Replaces just the two gate bits and keeps the other bits of Flags.
    Flags = static_cast<uint8_t>((Flags & ~(kFlagA | kFlagB)) | gates);
}

void CharacterKnowledge::Remove(KnowledgeEntryBase* entry) {
    if (entry == nullptr) return;
    // The relevant list holds bare pointers, so the entry leaves it before its slot is reset for
    // reuse.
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

void CharacterKnowledge::UpdatePrimary() {
    Lock.LockExclusive();
    FollowFocus();
    Lock.UnlockExclusive();
}

void CharacterKnowledge::DropFocus() {
    Lock.LockExclusive();
    if (Character* owner = Character::Cast(Owner.ResolveAndTouch()))
        owner->targetSelection.ChoiceKey = IndexedHandle{};
    // Calls FollowFocus directly because UpdatePrimary would take the lock a second time.
    // SwitchRefused still applies, so a variant-D owner can keep its primary entry after the
    // choice is cleared.
    FollowFocus();
    Lock.UnlockExclusive();
}

bool CharacterKnowledge::SwitchRefused(const Character* owner, const IndexedHandle& key,
                                       KnowledgeEntryBase* from, KnowledgeEntryBase* to) const {
    // The shared-record test is skipped only when the present entry passes StateTestC and the new
    // one exists and fails it. Otherwise the switch is refused if the record behind the new key
    // has the owner's own selection as its subject. Without a present entry nothing is refused.
    if (from != nullptr && (!from->StateTestC() || to == nullptr || to->StateTestC())) {
        const SharedSubjectRecord* record = IndexedHandleOps::Resolve(key);
        if (record != nullptr && record->subject == owner->targetSelection.Owner) return true;
    }
    // A variant-D owner keeps a primary entry whose subject character may not act now.
    if (from != nullptr && CharacterVariantD::Cast(const_cast<Character*>(owner)) != nullptr) {
        const WorldEntity* subject = from->GetSubjectEntity();
        if (Character::Cast(const_cast<WorldEntity*>(subject)) != nullptr && subject->IsOutOfAction())
            return true;
    }
    return false;
}

void CharacterKnowledge::FollowFocus() {
    Character* owner = Character::Cast(Owner.ResolveAndTouch());
    if (owner == nullptr) return;
    const IndexedHandle key = owner->targetSelection.ChoiceKey;
    // An unchanged choice returns here, so the message is sent and counted once per change, not on
    // each call.
    if (key == PrimaryKey) return;
    KnowledgeEntryBase* from = PrimaryKey.IsValid() ? FindByIndexHandle(PrimaryKey) : nullptr;
    KnowledgeEntryBase* to = key.IsValid() ? FindByIndexHandle(key) : nullptr;
    if (SwitchRefused(owner, key, from, to)) return;
    // Stored even when no entry has this key, in which case the after handle stays at its default.
    // It is written before the message, so a read of PrimaryKey during the send gives the new key.
    PrimaryKey = key;
    EntityHandle before;
    EntityHandle after;
    if (from != nullptr) from->GetSubjectHandle(&before);
    if (to != nullptr) to->GetSubjectHandle(&after);
    TypedValue reply;
    SendNamedMessage(&reply, Owner, kPrimaryChangedMessage, Owner, TypedValue::MakeHandle(before),
                     TypedValue::MakeHandle(after));
    CountPrimaryChange(owner->id);
}

void CharacterKnowledge::UpdateSecondary() {
    Character* owner = Character::Cast(Owner.ResolveAndTouch());
    if (owner == nullptr || (owner->flags & Character::kClassFlag) != 0) return;
    const KnowledgeEntryBase* chosen = FindByKey(owner->bestSubject != nullptr ? owner->bestSubject->Key : 0);
    const uint64_t key = chosen != nullptr ? chosen->Key : 0;
    // Finding no entry for the best subject keeps the old secondary key; this method never clears
    // it.
    if (key == 0 || key == SecondaryKey) return;
    TypedValue reply;
    SendNamedMessage(&reply, Owner, kSecondaryChangedMessage, Owner,
                     TypedValue::MakeKey(SecondaryKey, ValueTag::Key),
                     TypedValue::MakeKey(key, ValueTag::Key));
    // Written after the message, unlike the primary key, so a read during the send still gives the
    // old key.
    SecondaryKey = key;
    CountSecondaryChange(owner->id);
}

void CharacterKnowledge::ReplaceIndexKey(const IndexedHandle& from, const IndexedHandle& to) {
    // Only renames the key: no message is sent and no change is counted, as FollowFocus does for a
    // real switch.
    if (PrimaryKey == from) PrimaryKey = to;
}

void CharacterKnowledge::RebuildRelevant() {
    PointerList64::Clear(&relevant);
    for (KnowledgeEntryBase* entry = first; entry != nullptr; entry = entry->Next) {
        if (PointerList64::Count(&relevant) > 64) break;
        if (entry->GetMode() != 3) continue;
        // Kind 13 needs only mode 3. Other kinds must also pass StateTestG, and a subject that is
        // a character must be neither out of action nor incapacitated; a subject that is no
        // character passes.
        if (entry->Kind != 13) {
            if (!entry->StateTestG()) continue;
            const Character* subject = Character::Cast(entry->GetSubjectEntity());
            if (subject != nullptr && (subject->IsOutOfAction() || subject->IsIncapacitated())) continue;
        }
        PointerList64::Push(&relevant, entry);
    }
}
