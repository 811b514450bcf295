#pragma once
// The toolkit's style with its sizes at the device screen's dpi: check boxes, radio buttons,
// list and button icons, slider grooves and handles, tabs, scroll bars and headers grow with
// the text (the toolkit itself sizes them for the desktop's 96 dpi). At 96 dpi it is the
// toolkit's style unchanged.
#include <QProxyStyle>

namespace vl {

class DeviceStyle : public QProxyStyle {
public:
    DeviceStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
};

// Makes the application's style a DeviceStyle (once).
void InstallDeviceStyle();

}  // namespace vl
