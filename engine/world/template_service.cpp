#include "engine/world/template_service.h"

void TemplateService::Init(TemplateService* service, const TemplateServiceSetUpRecord& record) {
    service->record = record;
    service->initialised = true;
}
