#pragma once

// Service 23: the engine's entity templates and feature masks; start-up sets it up with
// its record and start requests ask it one yes/no question.

#include <cstdint>

struct TemplateServiceSetUpRecord {
    int32_t first;
    int32_t second;
};
struct TemplateService {
    TemplateServiceSetUpRecord record;
    int32_t constructedInScope;
    bool initialised;
    bool answer;  // the yes/no question the start requests ask of it
    static void Init(TemplateService* service, const TemplateServiceSetUpRecord& record);
};
