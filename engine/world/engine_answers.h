#pragma once

// What the engine answers when the application passes a question on to it: its global focus
// handle and a second global handle, flag bytes and words many game functions read, its world
// object, its player-character and default-object queries, the events and keyed routines it
// takes, five plain routines, its named objects and the objects it makes on request. Headless,
// each keeps what a caller could see.

#include <cstdint>

#include "engine/world/entity.h"

struct HeldItemDefinition;

// The entity the engine focuses on (phase 7 runs its focus operation) and a second handle.
extern EntityHandle FocusEntityHandle;
extern EntityHandle SecondGlobalHandle;
// A flag byte some thirty game functions read; the byte behind the mode-object test; the
// settings byte that keeps gameplay active in a networked game; the override that forces the
// profile test; a global word; the engine's current selection word.
extern uint8_t GlobalFlagByte;
extern uint8_t GlobalModeByte;
extern uint8_t EngineSettingsByte;
extern uint8_t ProfileOverride;
extern int32_t GlobalWordB;
extern int32_t EngineSelectionWord;

// The engine's world object: a blocking test, an active test and a step.
struct EngineWorldObject {
    uint8_t blocking = 0;
    uint8_t active = 0;
    uint32_t steps = 0;
    int32_t lastStepArgument = -1;

    static EngineWorldObject* Get();
    static void Step(EngineWorldObject* object, int32_t argument);
};

namespace EngineAnswers {

// The engine's answer for a key: whether the key was switched on.
bool TestKey(uint64_t key);
void SetKey(uint64_t key, bool on);

// The engine's query of a character with an argument: the character's script id plus the
// argument; of its default object: the argument alone.
uint64_t QueryCharacter(const WorldEntity* character, uint8_t argument);
uint64_t QueryDefaultObject(uint8_t argument);
// The value the engine keeps for a held item's data (its definition): its flags; 0 for none.
uint64_t GetItemDataValue(const HeldItemDefinition* data);

// Events posted to the engine, and the keys its event queue's two routines took.
struct Record {
    uint64_t postedEvents = 0;
    uint64_t lastEvent = 0;
    uint64_t lastEventValue = 0;
    uint64_t queueA = 0;
    uint64_t queueB = 0;
    uint64_t lastQueueKey = 0;
    uint64_t routineCalls[5] = {};
    uint64_t lastRoutineValue = 0;
};
void PostEvent(uint64_t event, uint64_t value);
void QueueRoutineA(uint64_t key);
void QueueRoutineB(uint64_t key);
// Five plain routines: each counts its call and keeps what it was handed.
uint64_t RoutineA(uint64_t value);
bool RoutineB(uint64_t a, uint64_t b);
void RoutineC(const void* record);
int32_t RoutineD(int32_t value);
uint64_t* RoutineE(uint64_t* out);
const Record& GetRecord();

// The engine's named objects: the object filed under the name `c` asks for (the other three
// values are the engine's), or null.
void* LookupNamedObject(uint64_t a, uint64_t hash, uint64_t c, uint64_t d);
void FileNamedObject(uint64_t name, void* object);
// The engine's object for a key, made (and kept) on first request.
void* FindOrCreateObject(uint64_t key);
// Whether the engine's container for the key holds the handle; the container an entity names
// as its own (0 for none).
bool ContainerHolds(uint64_t containerKey, const EntityHandle& handle);
void AddToContainer(uint64_t containerKey, const EntityHandle& handle);
uint64_t OwnContainerOf(const WorldEntity* entity);
void SetOwnContainer(const WorldEntity* entity, uint64_t containerKey);

void Reset();

}  // namespace EngineAnswers

// The engine's auxiliary object; the application makes it in a 192-byte block of its own.
class AuxiliaryObject {
public:
    AuxiliaryObject();
    virtual ~AuxiliaryObject();
    AuxiliaryObject(const AuxiliaryObject&) = delete;
    AuxiliaryObject& operator=(const AuxiliaryObject&) = delete;

    // How many auxiliary objects exist now.
    static int32_t LiveCount();

    uint64_t words[4] = {};
};
