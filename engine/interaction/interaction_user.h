#pragma once

// The engine's interaction objects: an entity uses things through its interaction user, which
// finds the handler of a thing's kind. A handler prepares an approach, fills or applies a
// target pair, and begins and ends uses; the base answers every question with a refusal, so
// a kind without a handler of its own is never used.

#include <cstdint>

struct TargetParamsPair;

class InteractionHandler {
public:
    virtual ~InteractionHandler() = default;
    // Query A, query B and apply, in this order in the table.
    virtual bool QueryA(void* user, void* object, TargetParamsPair* pair) {
        (void)user, (void)object, (void)pair;
        return false;
    }
    virtual bool QueryB(void* user, void* object, TargetParamsPair* pair) {
        (void)user, (void)object, (void)pair;
        return false;
    }
    // The third entry preparation: whether an approach prepared before still holds, refined in
    // place when the handler has more to say.
    virtual bool QueryC(void* user, void* object, TargetParamsPair* pair) {
        (void)user, (void)object, (void)pair;
        return false;
    }
    virtual void Apply(void* user, void* object, TargetParamsPair* pair) {
        (void)user, (void)object, (void)pair;
    }
    virtual void Cancel() {}
    // The use is over: the handler lets the user go.
    virtual void Finish() {}
    virtual bool IsBusy() const { return false; }
    virtual bool IsReady() const { return false; }
};

class InteractionUser {
public:
    virtual ~InteractionUser() = default;
    // The handler for objects of that kind, or null.
    virtual InteractionHandler* HandlerFor(int32_t kind) {
        (void)kind;
        return nullptr;
    }
    virtual InteractionHandler* CurrentHandler() { return nullptr; }
    virtual void Release() {}
};
