#pragma once

// The task types whose own code comes with later work: each is registered now, without a
// factory, so its class bit exists for type tests and pushing it answers false. Each class
// here is replaced by the full task class when its code is written.

#include <cstdint>

#include "engine/tasks/task_type_registry.h"
class Task5230 {
public:
    static constexpr uint64_t kTypeId = 0x5230bfecd8a0e84b;
    static const TaskTypeDescriptor* StaticType();
};
class Task3382 {
public:
    static constexpr uint64_t kTypeId = 0x3382129c7d16e98c;
    static const TaskTypeDescriptor* StaticType();
};
class TaskECC2 {
public:
    static constexpr uint64_t kTypeId = 0xecc2d5fd9e6cf63c;
    static const TaskTypeDescriptor* StaticType();
};
class Task9BED {
public:
    static constexpr uint64_t kTypeId = 0x9bede3446acba540;
    static const TaskTypeDescriptor* StaticType();
};
class Task51FA {
public:
    static constexpr uint64_t kTypeId = 0x51faf47de841adef;
    static const TaskTypeDescriptor* StaticType();
};
class TaskCB93 {
public:
    static constexpr uint64_t kTypeId = 0xcb9364502fb1d043;
    static const TaskTypeDescriptor* StaticType();
};
class Task4DBD {
public:
    static constexpr uint64_t kTypeId = 0x4dbd38d0af826c2e;
    static const TaskTypeDescriptor* StaticType();
};
class Task5B10 {
public:
    static constexpr uint64_t kTypeId = 0x5b10480d3da5ff29;
    static const TaskTypeDescriptor* StaticType();
};
class Task12C1 {
public:
    static constexpr uint64_t kTypeId = 0x12c19d1431bd8ece;
    static const TaskTypeDescriptor* StaticType();
};
class TaskD828 {
public:
    static constexpr uint64_t kTypeId = 0xd8285c5e62d1e3ca;
    static const TaskTypeDescriptor* StaticType();
};
class Task612E {
public:
    static constexpr uint64_t kTypeId = 0x612e04e473137246;
    static const TaskTypeDescriptor* StaticType();
};
class Task934B {
public:
    static constexpr uint64_t kTypeId = 0x934b13132ef31d07;
    static const TaskTypeDescriptor* StaticType();
};
class Task3F2D {
public:
    static constexpr uint64_t kTypeId = 0x03f2d24e6d60f8e0;
    static const TaskTypeDescriptor* StaticType();
};
class TaskA268 {
public:
    static constexpr uint64_t kTypeId = 0xa2683f0f5ca9f585;
    static const TaskTypeDescriptor* StaticType();
};
class TaskFCA3 {
public:
    static constexpr uint64_t kTypeId = 0xfca313a668f0dc1a;
    static const TaskTypeDescriptor* StaticType();
};
class TaskE9D1 {
public:
    static constexpr uint64_t kTypeId = 0xe9d1d197b73cbccd;
    static const TaskTypeDescriptor* StaticType();
};
class Task3BE0 {
public:
    static constexpr uint64_t kTypeId = 0x3be0829353f7fe3b;
    static const TaskTypeDescriptor* StaticType();
};
class TaskAEAA {
public:
    static constexpr uint64_t kTypeId = 0x0aeaa4faab9858e9;
    static const TaskTypeDescriptor* StaticType();
};
class TaskFBC9 {
public:
    static constexpr uint64_t kTypeId = 0xfbc904dce932950a;
    static const TaskTypeDescriptor* StaticType();
};
class TaskDDC6 {
public:
    static constexpr uint64_t kTypeId = 0xddc6333004a302c9;
    static const TaskTypeDescriptor* StaticType();
};
class Task78BB {
public:
    static constexpr uint64_t kTypeId = 0x78bbc8207a35bdb6;
    static const TaskTypeDescriptor* StaticType();
};
class Task42A7 {
public:
    static constexpr uint64_t kTypeId = 0x42a7d4c2b027b91d;
    static const TaskTypeDescriptor* StaticType();
};
class TaskF4A6 {
public:
    static constexpr uint64_t kTypeId = 0xf4a6168e075e82ab;
    static const TaskTypeDescriptor* StaticType();
};
class Task259C {
public:
    static constexpr uint64_t kTypeId = 0x259cefc1e29d44fd;
    static const TaskTypeDescriptor* StaticType();
};
class TaskFC99 {
public:
    static constexpr uint64_t kTypeId = 0xfc99cc6c4987f4f0;
    static const TaskTypeDescriptor* StaticType();
};
class TaskF192 {
public:
    static constexpr uint64_t kTypeId = 0xf192cc218694ae19;
    static const TaskTypeDescriptor* StaticType();
};
class Task8176 {
public:
    static constexpr uint64_t kTypeId = 0x817687b50736b2fe;
    static const TaskTypeDescriptor* StaticType();
};
class Task69B1 {
public:
    static constexpr uint64_t kTypeId = 0x69b1b89781fdbb98;
    static const TaskTypeDescriptor* StaticType();
};
class Task718D {
public:
    static constexpr uint64_t kTypeId = 0x718dab3a950371ac;
    static const TaskTypeDescriptor* StaticType();
};
class Task1D63 {
public:
    static constexpr uint64_t kTypeId = 0x1d63d2d7cbfa26b8;
    static const TaskTypeDescriptor* StaticType();
};
class TaskE1F4 {
public:
    static constexpr uint64_t kTypeId = 0xe1f44014d44a1b51;
    static const TaskTypeDescriptor* StaticType();
};
class Task5E3E {
public:
    static constexpr uint64_t kTypeId = 0x05e3e0c49262ead4;
    static const TaskTypeDescriptor* StaticType();
};
class UseInteractiveEntityTask {
public:
    static constexpr uint64_t kTypeId = 0x46f9879bc6b6c976;
    static const TaskTypeDescriptor* StaticType();
};
class Task9ECA {
public:
    static constexpr uint64_t kTypeId = 0x9ecab922e73d0b1e;
    static const TaskTypeDescriptor* StaticType();
};
