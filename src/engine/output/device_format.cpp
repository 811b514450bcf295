#include "engine/output/device_format.h"

namespace vl {

std::wstring DeviceFormatText(const DeviceFormat& format) {
    if (format.bits <= 0 || format.sampleRate <= 0) return {};
    // Kilohertz with the one decimal the common rates need (44.1, 22.05 shown as 22.1).
    const int tenths = (format.sampleRate + 50) / 100;
    std::wstring rate = std::to_wstring(tenths / 10);
    if (tenths % 10) rate += L"." + std::to_wstring(tenths % 10);
    std::wstring text = std::to_wstring(format.bits) + L"-bit " + rate + L" kHz";
    if (format.bitPerfect) text += L" bit-perfect";
    return text;
}

}  // namespace vl
