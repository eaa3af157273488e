#pragma once

// The engine's activity tables: a table named in the name registry takes postings of a few
// values (an award for a hit, say) and says whether it took them. Headless, a table keeps a
// count of what it took and the last values, so a caller can read them back. The activity
// records of the engine's indexed-record table name the object a character's activity is about,
// whose tables are told when an activity comes to it and leaves it.

#include <cstdint>

class WorldEntity;
struct ActivityRecord;

// The name an activity record carries; held while a key is applied to it.
struct ActivityName {
    uint64_t key = 0;
    uint8_t held = 0;
};

struct ActivityTable {
    static constexpr int32_t kMaxValues = 5;
    uint8_t accepts = 1;  // 0: the table takes no postings
    uint32_t postings = 0;
    uint64_t lastValues[kMaxValues] = {};

    // The activity record of the indexed-record table's entry, or null where it holds none.
    static ActivityRecord* Get(int32_t index);
    // A fresh entry of the indexed-record table (its records empty); -1 when full.
    static int32_t Allocate();
    // Gives the entry back: the index names no record until it is handed out again.
    static void Free(int32_t index);
    // The key an object is known by for an owner: its address mixed with the owner's key.
    static uint64_t MakeKey(const void* object, uint64_t ownerKey);
    // The owner key of an entity: its engine key, else its own id; 0 for null.
    static uint64_t GetOwnerKey(const WorldEntity* entity);
    static void SetName(ActivityName* name, uint64_t key);
    static void ReleaseName(ActivityName* name);
};

// What the engine keeps of an object a character's activity can be about: its key, the tables
// told when an activity comes to it and leaves it, how near a character must stand to be bound
// to it (negative: no reach), and the events raised on it. An object the engine keeps nothing
// for is known by its address and tells no one.
struct ActivityObject {
    uint64_t key = 0;
    ActivityTable* enterTarget = nullptr;
    ActivityTable* leaveTarget = nullptr;
    float reach = -1.0f;
    // Set: a character keeps its lateral approach offset however near it stands.
    uint8_t lateral = 0;
    uint64_t lastEvent = 0;
    uint32_t events = 0;
};

// The object, its key and pointer key, when the activity began (seconds) and two values reset
// on every change of object.
struct ActivityRecord {
    const void* object = nullptr;
    uint64_t objectKey = 0;
    uint64_t pointerKey = 0;
    float startTime = 0.0f;
    float values[2] = {-1.0f, -1.0f};
    ActivityName name;
};

namespace Activity {
// True when the table took the values (at most kMaxValues are kept); false for a null table.
bool PostValues(ActivityTable* table, const uint64_t* values, int32_t count);
// Raises the event on the object (what the engine keeps of it holds the last one and counts
// them); nothing for an object it keeps nothing for.
void Notify(const void* object, uint64_t eventId);
}  // namespace Activity

namespace ActivityObjects {
// Keeps `info` (alive with the caller) for the object; null forgets it.
void Register(const void* object, ActivityObject* info);
// What is kept for the object, or null.
ActivityObject* Find(const void* object);
// The object's key: the kept key, else its address; 0 for null.
uint64_t KeyOf(const void* object);
void Reset();
}  // namespace ActivityObjects
