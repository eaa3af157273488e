#pragma once

// Orders a character receives as small typed records, stored by value in its request
// holders. Every kind begins with the same header (its 64-bit tag and whether the request
// stays open until its handler finishes it); readers cast by the tag. Kinds that name a
// target keep its handle right after the header.

#include <cstddef>
#include <cstdint>

#include "engine/data/named_ref.h"
#include "engine/data/service_records.h"
#include "engine/world/entity.h"

class RequestHolder;

// The group the definitions of the 6a94 and a9a0 kinds are filed in.
constexpr uint64_t kPayloadDefinitionGroup = 0x29691f2b9c446d23;
// The group readers look the 3419 kind's definition name up in.
constexpr uint64_t kPayload3419DefinitionGroup = 0x089c3b07b545891f;

struct TypedPayload {
    uint64_t tag;  // 0 in an empty holder
    uint8_t awaitsCompletion;

    static void SetTag(TypedPayload* payload, uint64_t tag);
    // The target handle after the header resolves (kinds 06ac, 3419 and c226; false for the
    // others, whose ClearTarget does nothing).
    static bool IsTargetValid(const TypedPayload* payload);
    static void ClearTarget(TypedPayload* payload);
    // The target handle of the kinds that name one; null for the others.
    static const EntityHandle* GetTarget(const TypedPayload* payload);
    static uint8_t AwaitsCompletion(const TypedPayload* payload) { return payload->awaitsCompletion; }
    static void SetAwaitsCompletion(TypedPayload* payload, uint8_t value) {
        payload->awaitsCompletion = value;
    }
    // The size of the kind the tag names; 0 for a tag of no kind.
    static size_t SizeOf(uint64_t tag);
};

// The holder's payload as the kind when its tag is the kind's, else null.
template <typename Kind>
Kind* CastPayload(RequestHolder* holder);

struct TypedPayload06ac : TypedPayload {
    static constexpr uint64_t kTag = 0x06aceefd06b649a4;
    EntityHandle target;
    uint64_t valueA;
    uint64_t valueB;
    uint8_t valueC;

    static TypedPayload06ac* Construct(TypedPayload06ac* payload);
    static TypedPayload06ac* Cast(RequestHolder* holder) { return CastPayload<TypedPayload06ac>(holder); }
};

struct TypedPayload744b : TypedPayload {
    static constexpr uint64_t kTag = 0x744bff7be8973abc;
    static TypedPayload744b* Construct(TypedPayload744b* payload);
    static TypedPayload744b* Cast(RequestHolder* holder) { return CastPayload<TypedPayload744b>(holder); }
};

struct TypedPayload7b72 : TypedPayload {
    static constexpr uint64_t kTag = 0x7b72eee083b4cb9e;
    uint8_t value;

    static TypedPayload7b72* Construct(TypedPayload7b72* payload, uint8_t value);
    static TypedPayload7b72* Cast(RequestHolder* holder) { return CastPayload<TypedPayload7b72>(holder); }
};

// Opens the reaction gate.
struct TypedPayload5759 : TypedPayload {
    static constexpr uint64_t kTag = 0x5759ba8542a02e27;
    static TypedPayload5759* Construct(TypedPayload5759* payload);
    static TypedPayload5759* Cast(RequestHolder* holder) { return CastPayload<TypedPayload5759>(holder); }
};

// Closes the reaction gate: the character's events and eligibility are refused.
struct TypedPayloadA849 : TypedPayload {
    static constexpr uint64_t kTag = 0xa84996c578b93f2d;
    static TypedPayloadA849* Construct(TypedPayloadA849* payload);
    static TypedPayloadA849* Cast(RequestHolder* holder) { return CastPayload<TypedPayloadA849>(holder); }
};

struct TypedPayload6a94 : TypedPayload {
    static constexpr uint64_t kTag = 0x6a94f3ae8a68ed6f;
    static constexpr uint8_t kWaits = 0x01;
    static constexpr uint8_t kMode = 0x02;
    uint64_t key;
    void* data;
    void* callback;
    uint64_t definitionName;
    int32_t value;
    NamedRef definition;
    float amount;
    uint8_t options;

    static TypedPayload6a94* Construct(TypedPayload6a94* payload, uint64_t key, void* data, float amount,
                                       void* callback, int32_t value, uint8_t mode, uint64_t definitionName,
                                       uint8_t flags);
    static TypedPayload6a94* Cast(RequestHolder* holder) { return CastPayload<TypedPayload6a94>(holder); }
};

// A reference to a record of the data service: its first word, the record, and a reference
// to the record's linked object.
struct ServiceRecordRef {
    uint64_t firstWord;
    const ServiceRecord* record;
    RefHandle linked;
};

struct TypedPayloadA9a0 : TypedPayload {
    static constexpr uint64_t kTag = 0xa9a00c73bc328baf;
    static constexpr uint64_t kDefaultDefinitionName = 0x9800d537e58f9ceb;
    static constexpr uint8_t kConstructorFlag = 0x04;
    uint64_t definitionName;
    uint64_t scriptKey;
    ServiceRecordRef record;
    int32_t value;
    EntityHandle target;
    NamedRef definition;
    uint8_t options;

    static TypedPayloadA9a0* Construct(TypedPayloadA9a0* payload, const EntityHandle& target,
                                       uint64_t definitionName, int32_t value, uint64_t recordKey,
                                       uint8_t flag);
    // As the constructor after its clearing steps; the tag, awaitsCompletion and option bit 2
    // stay as they are.
    static void Reset(TypedPayloadA9a0* payload, const EntityHandle& target, uint64_t definitionName,
                      int32_t value, uint64_t recordKey);
    static TypedPayloadA9a0* Cast(RequestHolder* holder) { return CastPayload<TypedPayloadA9a0>(holder); }
};

struct TypedPayloadFa0d : TypedPayload {
    static constexpr uint64_t kTag = 0xfa0d5ebadf3635ab;
    // What a value of 0 or less stands for.
    static constexpr float kDefaultValue = 1.0f;
    float value;

    static TypedPayloadFa0d* Construct(TypedPayloadFa0d* payload, float value);
    static TypedPayloadFa0d* Cast(RequestHolder* holder) { return CastPayload<TypedPayloadFa0d>(holder); }
};

struct TypedPayload3419 : TypedPayload {
    static constexpr uint64_t kTag = 0x3419f227cc9f2256;
    static constexpr uint64_t kDefaultDefinitionName = 0x0ccefc8b856a2e60;
    EntityHandle target;
    void* object;
    uint64_t definitionName;
    int32_t value;
    uint8_t byteValue;

    static TypedPayload3419* Construct(TypedPayload3419* payload, const EntityHandle& target, void* object,
                                       uint64_t definitionName, int32_t value, uint8_t byteValue);
    static void Reset(TypedPayload3419* payload, const EntityHandle& target, uint64_t definitionName);
    static TypedPayload3419* Cast(RequestHolder* holder) { return CastPayload<TypedPayload3419>(holder); }
};

struct TypedPayloadC916 : TypedPayload {
    static constexpr uint64_t kTag = 0xc916433b9875d7ff;
    static TypedPayloadC916* Construct(TypedPayloadC916* payload);
    static TypedPayloadC916* Cast(RequestHolder* holder) { return CastPayload<TypedPayloadC916>(holder); }
};

struct TypedPayloadC226 : TypedPayload {
    static constexpr uint64_t kTag = 0xc22653a94b0672f4;
    EntityHandle target;
    alignas(8) uint8_t valueA[16];
    alignas(8) uint8_t valueB[16];  // stored by the builder after construction
    uint64_t valueC;

    static TypedPayloadC226* Construct(TypedPayloadC226* payload, const EntityHandle& target,
                                       const void* valueA);
    static void Reset(TypedPayloadC226* payload, const EntityHandle& target, const void* valueA);
    static TypedPayloadC226* Cast(RequestHolder* holder) { return CastPayload<TypedPayloadC226>(holder); }
};
