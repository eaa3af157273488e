#include <gtest/gtest.h>

#include "engine/camera/camera_system.h"
#include "engine/platform/input_system.h"

// Each view's camera stick is its own pad's right stick, as the pad was last submitted; the
// left stick and the other pads never reach it.
TEST(CameraInputTest, EachViewReadsTheRightStickOfItsOwnPad) {
    InputSystem::ResetPads();
    PadState pad{};
    pad.sticks[0][0] = 0.9f;  // left stick
    pad.sticks[0][2] = 0.25f;
    pad.sticks[0][3] = -0.5f;
    InputDevice::Submit(InputSystem::Device(1), &pad);
    pad.sticks[0][2] = 1.0f;
    InputDevice::Submit(InputSystem::Device(2), &pad);

    CameraInput input{};
    input.stick[0][0] = 7.0f;  // last frame's value does not survive
    Input::ReadCameraInput(&input);
    EXPECT_EQ(Input::GetCameraStickMagnitude(&input, 0), 0.0f);
    EXPECT_EQ(Input::GetCameraStickSecondary(&input, 0), 0.0f);
    EXPECT_EQ(Input::GetCameraStickMagnitude(&input, 1), 0.25f);
    EXPECT_EQ(Input::GetCameraStickSecondary(&input, 1), -0.5f);
    EXPECT_EQ(InputSystem::Pad(kInputPadCount), nullptr);
    EXPECT_EQ(InputSystem::Device(-1), nullptr);
    InputSystem::ResetPads();
}
