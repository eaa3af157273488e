/*
 * Builds the payload kinds in memory the caller supplies and answers questions about a payload
 * from its tag alone. Each Construct writes the header through SetTag first, then the fields of
 * its kind, and returns the pointer it was given; nothing is allocated here. The tag is what later
 * decides which derived type a payload is cast to, so it has to match the object really built
 * there. A9a0 and C226 share their field filling between Construct and Reset, while Reset never
 * touches the header and so needs a payload constructed earlier.
 */
#include "gameplay/requests/typed_payload.h"

#include <cstring>

namespace {

// The target handle of the kinds that name one (right after their header), else null.
EntityHandle* TargetOf(TypedPayload* payload) {
    // The casts hold only because a tag is written by the Construct of its own kind. A new kind
    // with a target needs a case here, or IsTargetValid and ClearTarget will treat it as having
    // none.
    switch (payload->tag) {
        case TypedPayload06ac::kTag:
            return &static_cast<TypedPayload06ac*>(payload)->target;
        case TypedPayload3419::kTag:
            return &static_cast<TypedPayload3419*>(payload)->target;
        case TypedPayloadC226::kTag:
            return &static_cast<TypedPayloadC226*>(payload)->target;
        default:
            return nullptr;
    }
}

uint64_t OrDefault(uint64_t name, uint64_t fallback) {
    return name != 0 ? name : fallback;
}

void SetRecord(TypedPayloadA9a0* payload, uint64_t recordKey) {
    // A key with no record still leaves a complete reference: the default first word, a null
    // record and a linked handle initialised with null. Readers can therefore test record for null
    // instead of relying on the first word.
    const ServiceRecord* record = FindServiceRecord(kDataServiceId, recordKey, 0);
    payload->record.firstWord = record != nullptr ? record->firstWord : kDefaultServiceRecordWord;
    payload->record.record = record;
    RefHandle::Init(&payload->record.linked, record != nullptr ? record->linkedObject : nullptr);
}

}  // namespace

void TypedPayload::SetTag(TypedPayload* payload, uint64_t tag) {
    payload->tag = tag;
    // Clearing this here means a kind that stays open must set awaitsCompletion after SetTag, as
    // 6a94 and 3419 do; set earlier, it would be lost.
    payload->awaitsCompletion = 0;
}

bool TypedPayload::IsTargetValid(const TypedPayload* payload) {
    // The const_cast only lets the const readers share TargetOf with ClearTarget; nothing is
    // written through the pointer.
    const EntityHandle* target = TargetOf(const_cast<TypedPayload*>(payload));
    return target != nullptr && target->IsLive();
}

const EntityHandle* TypedPayload::GetTarget(const TypedPayload* payload) {
    return TargetOf(const_cast<TypedPayload*>(payload));
}

void TypedPayload::ClearTarget(TypedPayload* payload) {
    if (EntityHandle* target = TargetOf(payload)) target->Clear();
}

size_t TypedPayload::SizeOf(uint64_t tag) {
    switch (tag) {
        case TypedPayload06ac::kTag:
            return sizeof(TypedPayload06ac);
        case TypedPayload744b::kTag:
            return sizeof(TypedPayload744b);
        case TypedPayload7b72::kTag:
            return sizeof(TypedPayload7b72);
        case TypedPayload5759::kTag:
            return sizeof(TypedPayload5759);
        case TypedPayloadA849::kTag:
            return sizeof(TypedPayloadA849);
        case TypedPayload6a94::kTag:
            return sizeof(TypedPayload6a94);
        case TypedPayloadA9a0::kTag:
            return sizeof(TypedPayloadA9a0);
        case TypedPayloadFa0d::kTag:
            return sizeof(TypedPayloadFa0d);
        case TypedPayload3419::kTag:
            return sizeof(TypedPayload3419);
        case TypedPayloadC916::kTag:
            return sizeof(TypedPayloadC916);
        case TypedPayloadC226::kTag:
            return sizeof(TypedPayloadC226);
        default:
            // Zero doubles as the answer for an unknown tag. No real kind can have that size,
            // since each one contains at least the header.
            return 0;
    }
}

TypedPayload06ac* TypedPayload06ac::Construct(TypedPayload06ac* payload) {
    SetTag(payload, kTag);
    payload->target.Clear();
    payload->valueA = 0;
    payload->valueB = 0;
    payload->valueC = 0;
    return payload;
}

TypedPayload744b* TypedPayload744b::Construct(TypedPayload744b* payload) {
    SetTag(payload, kTag);
    return payload;
}

TypedPayload7b72* TypedPayload7b72::Construct(TypedPayload7b72* payload, uint8_t value) {
    SetTag(payload, kTag);
    payload->value = value;
    return payload;
}

TypedPayload5759* TypedPayload5759::Construct(TypedPayload5759* payload) {
    SetTag(payload, kTag);
    return payload;
}

TypedPayloadA849* TypedPayloadA849::Construct(TypedPayloadA849* payload) {
    SetTag(payload, kTag);
    return payload;
}

TypedPayload6a94* TypedPayload6a94::Construct(TypedPayload6a94* payload, uint64_t key, void* data,
                                              float amount, void* callback, int32_t value, uint8_t mode,
                                              uint64_t definitionName, uint8_t flags) {
    SetTag(payload, kTag);
    payload->key = key;
    payload->data = data;
    payload->callback = callback;
    payload->definitionName = definitionName;
    payload->value = value;
    // The block may hold arbitrary bytes, so definition is made a valid empty reference before
    // Assign works on it below.
    NamedRef::InitEmpty(&payload->definition);
    // The whole flag byte is merged into the option bits; bit 1 is the mode.
    payload->options = static_cast<uint8_t>(flags | (mode != 0 ? kMode : 0));
    payload->amount = amount;
    // Tested on the merged options, so only bit 0 of flags can open the request. With flags 0x01
    // and a nonzero mode, options becomes 0x03 and awaitsCompletion 1; with flags 0 and the same
    // mode, options is 0x02 and it stays 0.
    if ((payload->options & kWaits) != 0) payload->awaitsCompletion = 1;
    NamedRef named;
    NamedRef::Init(&named, definitionName, kPayloadDefinitionGroup);
    NamedRef::Assign(&payload->definition, named);
    return payload;
}

TypedPayloadA9a0* TypedPayloadA9a0::Construct(TypedPayloadA9a0* payload, const EntityHandle& target,
                                              uint64_t definitionName, int32_t value, uint64_t recordKey,
                                              uint8_t flag) {
    SetTag(payload, kTag);
    payload->record = ServiceRecordRef{kDefaultServiceRecordWord, nullptr, {}};
    RefHandle::Init(&payload->record.linked, nullptr);
    payload->target.Clear();
    NamedRef::InitEmpty(&payload->definition);
    // Has to be set before Reset, which only masks options and never assigns it. Any nonzero flag
    // gives 0x04, and that bit survives the mask.
    payload->options = flag != 0 ? kConstructorFlag : 0;
    Reset(payload, target, definitionName, value, recordKey);
    return payload;
}

void TypedPayloadA9a0::Reset(TypedPayloadA9a0* payload, const EntityHandle& target, uint64_t definitionName,
                             int32_t value, uint64_t recordKey) {
    payload->value = value;
    payload->scriptKey = 0;
    payload->definitionName = OrDefault(definitionName, kDefaultDefinitionName);
    SetRecord(payload, recordKey);
    payload->target = target;
    NamedRef named;
    // Looks up the stored name rather than the argument, so a definitionName of 0 resolves the
    // default definition.
    NamedRef::Init(&named, payload->definitionName, kPayloadDefinitionGroup);
    NamedRef::Assign(&payload->definition, named);
    // Drops bits 0 and 1 and keeps the rest: options 0x07 becomes 0x04.
    payload->options &= static_cast<uint8_t>(~0x03u);
}

TypedPayloadFa0d* TypedPayloadFa0d::Construct(TypedPayloadFa0d* payload, float value) {
    SetTag(payload, kTag);
    // Written as a test for greater than zero so that a NaN, which fails every comparison, also
    // gets the default. 0.5 stays 0.5, while -2 becomes 1.
    payload->value = value > 0.0f ? value : kDefaultValue;
    return payload;
}

TypedPayload3419* TypedPayload3419::Construct(TypedPayload3419* payload, const EntityHandle& target,
                                              void* object, uint64_t definitionName, int32_t value,
                                              uint8_t byteValue) {
    SetTag(payload, kTag);
    payload->target = target;
    payload->object = object;
    payload->value = value;
    payload->byteValue = byteValue;
    payload->definitionName = OrDefault(definitionName, kDefaultDefinitionName);
    payload->awaitsCompletion = 1;
    return payload;
}

// Retargets a constructed payload: the object pointer is dropped, but value, byteValue and
// awaitsCompletion keep what they had.
void TypedPayload3419::Reset(TypedPayload3419* payload, const EntityHandle& target, uint64_t definitionName) {
    payload->target = target;
    payload->object = nullptr;
    payload->definitionName = OrDefault(definitionName, kDefaultDefinitionName);
}

TypedPayloadC916* TypedPayloadC916::Construct(TypedPayloadC916* payload) {
    SetTag(payload, kTag);
    return payload;
}

TypedPayloadC226* TypedPayloadC226::Construct(TypedPayloadC226* payload, const EntityHandle& target,
                                              const void* valueA) {
    SetTag(payload, kTag);
    Reset(payload, target, valueA);
    return payload;
}

void TypedPayloadC226::Reset(TypedPayloadC226* payload, const EntityHandle& target, const void* valueA) {
    payload->target = target;
    // Always copies 16 bytes, so valueA must point to at least that many readable ones. valueB and
    // valueC are written by neither Reset nor Construct.
    std::memcpy(payload->valueA, valueA, sizeof(payload->valueA));
}
