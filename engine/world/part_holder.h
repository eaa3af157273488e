#pragma once

// An engine object that hands out its parts: some kept in its record, some given by its own
// operations, some by operations of sub-objects that its record may hold.

#include <cstdint>

// A sub-object of a part holder's record that gives one part.
class PartSource {
public:
    virtual ~PartSource() = default;
    virtual void* GetPart() { return nullptr; }
};

struct PartRecord {
    void* first = nullptr;
    void* third = nullptr;
    void* fourth = nullptr;
    PartSource* fifth = nullptr;  // optional
    void* sixth = nullptr;
    PartSource* seventh = nullptr;  // optional
    void* eleventh = nullptr;
};

class PartHolder {
public:
    virtual ~PartHolder() = default;
    virtual void* GetOwnPartA() { return nullptr; }
    virtual void* GetOwnPartB() { return nullptr; }
    virtual void* GetOwnPartC() { return nullptr; }
    // The holder's own lookup of a part by name; none by default.
    virtual void* FindPart(uint64_t name, int32_t index) {
        (void)name;
        (void)index;
        return nullptr;
    }

    PartRecord* record = nullptr;
};
