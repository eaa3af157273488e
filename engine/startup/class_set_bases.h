#pragma once

// The engine's side of the start-up class set: the bases whose constructors and destructors the
// set's objects run (camera modes, three component bases, plain engine objects), the engine's
// set-up steps, and the log every one of them notes itself in, so a caller can read the order of
// a run and that nothing of it survived.

#include <cstdint>
#include <vector>

#include "engine/world/transform.h"

namespace ClassSetLog {

struct Entry {
    enum Kind : uint8_t { kStep, kConstructed, kDestroyed };
    Kind kind;
    int32_t slot;  // the object's place in the set, or the step's number
};

void NoteStep(int32_t step);
void NoteConstructed(int32_t slot);
void NoteDestroyed(int32_t slot);
// Objects constructed and not yet destroyed.
int32_t Live();
std::vector<Entry> Entries();
void Reset();

}  // namespace ClassSetLog

// One of the engine's set-up steps the class set runs before it builds its objects.
void RunEngineSetUpStep(int32_t step);

// Each base notes its slot in the log when it is built and when it goes.
class ClassSetBase {
public:
    explicit ClassSetBase(int32_t slot) : slot(slot) { ClassSetLog::NoteConstructed(slot); }
    virtual ~ClassSetBase() { ClassSetLog::NoteDestroyed(slot); }
    ClassSetBase(const ClassSetBase&) = delete;
    ClassSetBase& operator=(const ClassSetBase&) = delete;

    int32_t slot;
};

// The camera modes' base: their blend values and the transform they start from.
class CameraModeBase : public ClassSetBase {
public:
    using ClassSetBase::ClassSetBase;

    float blend = 0.0f;
    Transform start;
};

// Component bases A to C: an owner word and the ids they were registered under (-1 for none).
class ComponentBaseA : public ClassSetBase {
public:
    using ClassSetBase::ClassSetBase;

    uint64_t owner = 0;
    int32_t ids[2] = {-1, -1};
};

class ComponentBaseB : public ClassSetBase {
public:
    using ClassSetBase::ClassSetBase;

    uint64_t owner = 0;
};

class ComponentBaseC : public ClassSetBase {
public:
    using ClassSetBase::ClassSetBase;

    uint64_t owner = 0;
    uint64_t words[2] = {};
};

// A plain engine object of the set: its constructor and destructor are all there is of it.
class PlainEngineObject : public ClassSetBase {
public:
    using ClassSetBase::ClassSetBase;
};
