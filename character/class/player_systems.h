/*
 * Declares nine small interfaces and a struct that gathers a pointer to one of each. The base
 * methods ignore their inputs and give neutral results, so a derived class overrides only the
 * operations it supports and a caller can make the rest without effect. Results come back either
 * directly or through an out pointer, which the base versions write without a null check.
 */
#pragma once

// The player systems the distinguished character holds, with the operations scripts drive.
// The base classes do nothing and answer no, none or zero; a character that has systems gives
// them through Character::GetPlayerSystems.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class PlayerSystemA {
public:
    // Virtual, as in the classes below, so that deleting through a base pointer runs the derived
    // destructor.
    virtual ~PlayerSystemA() = default;
    virtual bool Test() { return false; }
    virtual void SetFlag(bool) {}
    virtual void SignalB() {}
    virtual void SetFlagB(bool) {}
    virtual void ApplyKeyC(uint64_t) {}
    // Clears the caller's handle, so an earlier value in it does not survive the call.
    virtual void GetHandleB(EntityHandle* out) { out->Clear(); }
    virtual void GetHandleA(EntityHandle* out) { out->Clear(); }
    virtual void Signal() {}
    virtual void ApplyKeyValue(uint64_t, float) {}
    virtual void ApplyKeyD(uint64_t) {}
    virtual void ApplyKeyB(uint64_t) {}
    virtual void ApplyKeyA(uint64_t) {}
};

class PlayerSystemB {
public:
    virtual ~PlayerSystemB() = default;
    virtual void ApplyEntityA(WorldEntity*) {}
    virtual void ApplyEntityB(WorldEntity*) {}
    // Fills the caller's vector and hands the same pointer back, so the call can be used inside an
    // expression.
    virtual Vec4* GetVector(Vec4* out) {
        *out = Vec4{};
        return out;
    }
};

class PlayerSystemC {
public:
    virtual ~PlayerSystemC() = default;
    virtual void* Current() { return nullptr; }
    // The parameters are unnamed and neighbours share types, so the compiler accepts swapped
    // arguments; an override must keep this exact order.
    virtual void Configure(uint64_t, uint64_t, float, float, int32_t, int32_t, int32_t, float, float) {}
    virtual void Commit(void*, bool, bool) {}
    // Zero stands for no key; the returned pointer is out itself, not storage of the system.
    virtual uint64_t* TakeKey(uint64_t* out) {
        *out = 0;
        return out;
    }
    virtual void ApplyEnums(int32_t, int32_t) {}
    virtual void ApplyKeys3(uint64_t, uint64_t, uint64_t) {}
    virtual void ApplyKeys2(uint64_t, uint64_t) {}
    virtual void ConfigureIndexed(int32_t, int32_t, int32_t, int32_t, void*, void*, uint64_t, WorldEntity*) {}
    virtual void ApplyObject(void*, float) {}
    virtual void SignalA() {}
    virtual void Clear(int32_t, int32_t) {}
    virtual void SignalB() {}
};

class PlayerSystemD {
public:
    virtual ~PlayerSystemD() = default;
    virtual void PlaceAt(const Transform&, const Vec4&, int32_t) {}
    virtual void SetFloats(float, float, float, float) {}
    virtual void SignalA() {}
};

class PlayerSystemE {
public:
    virtual ~PlayerSystemE() = default;
    virtual bool Test() { return false; }
    virtual float GetValue() { return 0.0f; }
};

class PlayerSystemF {
public:
    virtual ~PlayerSystemF() = default;
    virtual void Apply(void*) {}
};

class PlayerSystemG {
public:
    virtual ~PlayerSystemG() = default;
    virtual void Apply(uint64_t, int32_t) {}
    // Zero when there is nothing current.
    virtual uint64_t GetCurrent() { return 0; }
    virtual void Reset(int32_t) {}
};

class PlayerSystemH {
public:
    virtual ~PlayerSystemH() = default;
    virtual void Record(uint64_t) {}
};

class PlayerSystemI {
public:
    virtual ~PlayerSystemI() = default;
    virtual void Enable(int32_t) {}
};

// The systems of one character; B may be missing, the others are there with the character.
struct PlayerSystems {
    // Plain pointers without initial values: whoever fills the struct must set each one, and
    // destroying it deletes none of the systems.
    PlayerSystemA* a;
    // Check for null before calling through it.
    PlayerSystemB* b;
    PlayerSystemC* c;
    PlayerSystemD* d;
    PlayerSystemE* e;
    PlayerSystemF* f;
    PlayerSystemG* g;
    PlayerSystemH* h;
    PlayerSystemI* i;
};
