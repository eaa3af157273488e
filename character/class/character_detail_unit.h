#pragma once

#include <cstdint>

// The unit that switches a character's full detail on near the view point.
class CharacterDetailUnit {
public:
    virtual ~CharacterDetailUnit() = default;
    virtual bool IsLocked() const { return locked != 0; }
    virtual void SetDetail(bool on, uint64_t targetId) {
        this->on = on ? 1 : 0;
        this->targetId = targetId;
    }

    uint8_t locked = 0;
    uint8_t on = 0;
    uint64_t targetId = 0;
};
