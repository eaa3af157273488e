#pragma once

// Service 18: the engine service told of each simulation stage and stepped per index in
// phase 5; the value it is set up with seeds every frame's phase record.

#include <cstdint>

struct StageNotifyService {
    int32_t setUpValue;
    static void SetUp(StageNotifyService* service, int32_t value);
};
