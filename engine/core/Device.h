// The device's sensors, as far as the game uses them.
#pragma once

namespace stage {

class Device {
public:
    static void setAccelerometerEnabled(bool on) { accelerometer_ = on; }
    static bool isAccelerometerEnabled() { return accelerometer_; }

private:
    static inline bool accelerometer_ = false;
};

}  // namespace stage
