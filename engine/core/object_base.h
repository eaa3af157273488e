#pragma once

// The field-less polymorphic root of tasks, modules, components, runner states and small
// utility classes: only its operations table, so a derived destructor can restore it.

class ObjectBase {
public:
    virtual ~ObjectBase() = default;
};
