#pragma once

// The options page record handed to the developer-menu framework.

#include <cstdint>

struct OptionPageRecord {
    uint32_t values[3];
    bool filled;
    bool prepared;
    bool attached;
    bool finished;
};

namespace OptionPages {
void Attach(OptionPageRecord* page);
void Finish(OptionPageRecord* page);
}  // namespace OptionPages

OptionPageRecord* GetOptionPageRecord();
