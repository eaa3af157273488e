/*
 * Registers two helper entity classes during static initialisation, under the type ids the
 * effect-layer driver knows them by. Each constructor stores its class's record in the object. The
 * intensity helper also takes one message, whose arguments it copies before answering true.
 */
#include "events/effect_layer_helpers.h"

#include "entities/base/class_registry.h"
#include "events/effect_layer_driver.h"

ClassDescriptor EffectOverrideHelper::descriptor{};
ClassDescriptor EffectIntensityHelper::descriptor{};

namespace {

const bool kOverrideHelperRegistered = RegisterClass<EffectOverrideHelper>(
    0x6f1e26e4bfb50165, kRegisteredObjectType, 0x10000, &ClassFactoryOf<EffectOverrideHelper>);
const bool kIntensityHelperRegistered = RegisterClass<EffectIntensityHelper>(
    0x831442f2916f03a9, kRegisteredObjectType, 0x10000, &ClassFactoryOf<EffectIntensityHelper>);
// Each id is written both here and in the driver; a mismatch stops the build instead of showing up
// at run time.
static_assert(EffectLayerDriver::kOverrideHelperType == 0x6f1e26e4bfb50165);
static_assert(EffectLayerDriver::kIntensityHelperType == 0x831442f2916f03a9);

}  // namespace

EffectOverrideHelper::EffectOverrideHelper() {
    typeRecord = ClassRecord<EffectOverrideHelper>();
}

EffectOverrideHelper* EffectOverrideHelper::Cast(WorldEntity* object) {
    return CheckedCast<EffectOverrideHelper>(object);
}

EffectIntensityHelper::EffectIntensityHelper() {
    typeRecord = ClassRecord<EffectIntensityHelper>();
}

EffectIntensityHelper* EffectIntensityHelper::Cast(WorldEntity* object) {
    return CheckedCast<EffectIntensityHelper>(object);
}

void EffectIntensityHelper::HandleMessage(NamedMessage* message) {
    // Leaves message->result untouched for other ids.
    if (message->id != EffectLayerDriver::kIntensityMessage) return;
    for (int32_t i = 0; i < kKeptArgs; ++i) lastArgs[i] = message->Arg(i);
    ++messagesTaken;
    message->result = TypedValue::MakeBool(true);
}
