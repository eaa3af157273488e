#include "engine/render/effect_service.h"

void EffectService::Init(EffectService* service, const EffectServiceSetUpRecord& record) {
    service->record = record;
    ++service->initCount;
}

bool EffectService::IsReady(const EffectService* service) {
    return service->initCount > 0;
}

void EffectService::MarkStarted(EffectService* service) {
    service->started = true;
}

void EffectService::Step(EffectService* service) {
    ++service->steps;
}

void EffectService::SetSlots(EffectService* service, EffectServiceSlot a, EffectServiceSlot b) {
    service->slotA = a;
    service->slotB = b;
}
