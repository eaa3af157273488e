#pragma once

// A character's allowed-area record: the area it may act in and the target slot it holds
// there. The late update asks it to keep that slot current; until the record's own rules are
// built its update does nothing.

class Character;

class AreaRecord {
public:
    virtual ~AreaRecord() = default;
    virtual void UpdateTargetSlot(Character* character) { (void)character; }
};
