#pragma once
// The format the sound device was opened at, as the windows show it: "24-bit 96 kHz", and
// "bit-perfect" when the samples reach the device exactly as decoded.
#include <cstdint>
#include <string>

namespace vl {

struct DeviceFormat {
    int32_t bits = 0;  // 0: no device open
    int32_t sampleRate = 0;
    int32_t channels = 0;
    bool bitPerfect = false;
};

// "24-bit 96 kHz", "16-bit 44.1 kHz bit-perfect"; empty when no device is open.
std::wstring DeviceFormatText(const DeviceFormat& format);

}  // namespace vl
