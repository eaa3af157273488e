#include "targeting/look/look_controllers.h"

#include "entities/base/class_registry.h"

ClassDescriptor SlotController3D73::descriptor{};
ClassDescriptor SlotController9DBF::descriptor{};
ClassDescriptor SlotController6D0B::descriptor{};
ClassDescriptor SlotControllerECD5::descriptor{};
ClassDescriptor SlotController4143::descriptor{};
ClassDescriptor SlotControllerA88E::descriptor{};
ClassDescriptor SlotControllerE6F6::descriptor{};
ClassDescriptor SlotController9FC2::descriptor{};
ClassDescriptor SlotController8871::descriptor{};
ClassDescriptor SlotControllerC92E::descriptor{};
ClassDescriptor SlotController16A9::descriptor{};
ClassDescriptor SlotController0176::descriptor{};
ClassDescriptor SlotController91DA::descriptor{};
ClassDescriptor SlotControllerCAB5::descriptor{};
ClassDescriptor SlotControllerF510::descriptor{};
ClassDescriptor SlotController23DF::descriptor{};
ClassDescriptor SlotController2118::descriptor{};
ClassDescriptor SlotController8029::descriptor{};
ClassDescriptor SlotControllerA1B0::descriptor{};
ClassDescriptor SlotController9374::descriptor{};
ClassDescriptor SlotController610C::descriptor{};
ClassDescriptor SlotController6A77::descriptor{};

void SlotController8871::GetOutput(ControllerOutput* out) {
    *out = ControllerOutput{};
    out->kind = kOutputLookNowhere;
}

namespace {

const bool k3D73Registered =
    RegisterClass<SlotController3D73>(0x3d73e626382f15f4, 0, sizeof(SlotController3D73),
                                      CreateSlotController<SlotController3D73>, "SlotController3D73");
const bool k9DBFRegistered =
    RegisterClass<SlotController9DBF>(0x9dbfcd852f971c7c, 0, sizeof(SlotController9DBF),
                                      CreateSlotController<SlotController9DBF>, "SlotController9DBF");
const bool k6D0BRegistered =
    RegisterClass<SlotController6D0B>(0x6d0bde01f5e48721, 0, sizeof(SlotController6D0B),
                                      CreateSlotController<SlotController6D0B>, "SlotController6D0B");
const bool kECD5Registered =
    RegisterClass<SlotControllerECD5>(0xecd50a2ea37c336e, 0, sizeof(SlotControllerECD5),
                                      CreateSlotController<SlotControllerECD5>, "SlotControllerECD5");
const bool k4143Registered =
    RegisterClass<SlotController4143>(0x4143be03ec5f658b, 0, sizeof(SlotController4143),
                                      CreateSlotController<SlotController4143>, "SlotController4143");
const bool kA88ERegistered =
    RegisterClass<SlotControllerA88E>(0xa88ef206a99b07fd, 0, sizeof(SlotControllerA88E),
                                      CreateSlotController<SlotControllerA88E>, "SlotControllerA88E");
const bool kE6F6Registered =
    RegisterClass<SlotControllerE6F6>(0xe6f6650598473e2b, 0, sizeof(SlotControllerE6F6),
                                      CreateSlotController<SlotControllerE6F6>, "SlotControllerE6F6");
const bool k9FC2Registered =
    RegisterClass<SlotController9FC2>(0x9fc27288b32d54b6, 0, sizeof(SlotController9FC2),
                                      CreateSlotController<SlotController9FC2>, "SlotController9FC2");
const bool k8871Registered =
    RegisterClass<SlotController8871>(0x8871e1d46b886b68, 0, sizeof(SlotController8871),
                                      CreateSlotController<SlotController8871>, "SlotController8871");
const bool kC92ERegistered =
    RegisterClass<SlotControllerC92E>(0xc92e387fc4a96e1d, 0, sizeof(SlotControllerC92E),
                                      CreateSlotController<SlotControllerC92E>, "SlotControllerC92E");
const bool k16A9Registered =
    RegisterClass<SlotController16A9>(0x16a962aeb1c17010, 0, sizeof(SlotController16A9),
                                      CreateSlotController<SlotController16A9>, "SlotController16A9");
const bool k0176Registered =
    RegisterClass<SlotController0176>(0x176112caa3b9e8c, 0, sizeof(SlotController0176),
                                      CreateSlotController<SlotController0176>, "SlotController0176");
const bool k91DARegistered =
    RegisterClass<SlotController91DA>(0x91dad8e488ad7ddd, 0, sizeof(SlotController91DA),
                                      CreateSlotController<SlotController91DA>, "SlotController91DA");
const bool kCAB5Registered =
    RegisterClass<SlotControllerCAB5>(0xcab545d530a2d822, 0, sizeof(SlotControllerCAB5),
                                      CreateSlotController<SlotControllerCAB5>, "SlotControllerCAB5");
const bool kF510Registered =
    RegisterClass<SlotControllerF510>(0xf510967cc8904a63, 0, sizeof(SlotControllerF510),
                                      CreateSlotController<SlotControllerF510>, "SlotControllerF510");
const bool k23DFRegistered =
    RegisterClass<SlotController23DF>(0x23dfcc0b7c7bb7dd, 0, sizeof(SlotController23DF),
                                      CreateSlotController<SlotController23DF>, "SlotController23DF");
const bool k2118Registered =
    RegisterClass<SlotController2118>(0x2118ed24947fa80b, 0, sizeof(SlotController2118),
                                      CreateSlotController<SlotController2118>, "SlotController2118");
const bool k8029Registered =
    RegisterClass<SlotController8029>(0x80293dc76e049d6f, 0, sizeof(SlotController8029),
                                      CreateSlotController<SlotController8029>, "SlotController8029");
const bool kA1B0Registered =
    RegisterClass<SlotControllerA1B0>(0xa1b073aa819d8bc9, 0, sizeof(SlotControllerA1B0),
                                      CreateSlotController<SlotControllerA1B0>, "SlotControllerA1B0");
const bool k9374Registered =
    RegisterClass<SlotController9374>(0x93745e76465586c3, 0, sizeof(SlotController9374),
                                      CreateSlotController<SlotController9374>, "SlotController9374");
const bool k610CRegistered =
    RegisterClass<SlotController610C>(0x610cea8978324e30, 0, sizeof(SlotController610C),
                                      CreateSlotController<SlotController610C>, "SlotController610C");
const bool k6A77Registered =
    RegisterClass<SlotController6A77>(0x6a771318f6fe2cb8, 0, sizeof(SlotController6A77),
                                      CreateSlotController<SlotController6A77>, "SlotController6A77");

}  // namespace
