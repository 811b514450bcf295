/*
 * A proxy style that scales a chosen set of pixel metrics with the screen profile's vertical dpi
 * and thickens slider grooves across their length, about their centre. Every other metric and
 * sub-control rectangle comes from the base style unchanged. The screen profile is queried on each
 * metric or groove call. InstallDeviceStyle replaces the application style only when the current
 * one is not already a DeviceStyle.
 */
#include "platform/qt/device_style.h"

#include <QApplication>
#include <QStyleOptionSlider>

#include <algorithm>

#include "platform/screen_profile.h"

namespace vl {

namespace {

// Only the metrics listed here are scaled; all others keep the base style's value.
bool GrowsWithText(QStyle::PixelMetric metric) {
    switch (metric) {
    case QStyle::PM_IndicatorWidth:
    case QStyle::PM_IndicatorHeight:
    case QStyle::PM_ExclusiveIndicatorWidth:
    case QStyle::PM_ExclusiveIndicatorHeight:
    case QStyle::PM_CheckBoxLabelSpacing:
    case QStyle::PM_RadioButtonLabelSpacing:
    case QStyle::PM_SmallIconSize:
    case QStyle::PM_ListViewIconSize:
    case QStyle::PM_ButtonIconSize:
    case QStyle::PM_TabBarIconSize:
    case QStyle::PM_SliderThickness:
    case QStyle::PM_SliderLength:
    case QStyle::PM_SliderControlThickness:
    case QStyle::PM_SliderTickmarkOffset:
    case QStyle::PM_TabBarTabHSpace:
    case QStyle::PM_TabBarTabVSpace:
    case QStyle::PM_TabBarScrollButtonWidth:
    case QStyle::PM_ScrollBarExtent:
    case QStyle::PM_ScrollBarSliderMin:
    case QStyle::PM_HeaderMargin:
    case QStyle::PM_HeaderMarkSize:
    case QStyle::PM_TreeViewIndentation:
    case QStyle::PM_MenuButtonIndicator:
        return true;
    default:
        return false;
    }
}

int Dpi() { return GetScreenProfile().dpiY; }

}  // namespace

DeviceStyle::DeviceStyle() : QProxyStyle() {}

int DeviceStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    return GrowsWithText(metric) ? ScaleWith(base, Dpi()) : base;
}

QRect DeviceStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                  const QWidget* widget) const {
    QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
    // The groove keeps its place and grows across the slider, about its middle.
    if (control == CC_Slider && sub == SC_SliderGroove && Dpi() != 96) {
        // A null cast, meaning the option is not a slider option, is treated as a horizontal
        // slider.
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        const bool horizontal = !slider || slider->orientation == Qt::Horizontal;
        const int thickness = horizontal ? rect.height() : rect.width();
        // The grown thickness is capped by the whole control's size across the groove, so the
        // groove never leaves the widget. For example, a 20-pixel-high horizontal slider allows at
        // most 20.
        const int grown = std::min(ScaleWith(thickness, Dpi()), horizontal ? option->rect.height() : option->rect.width());
        const QPoint centre = rect.center();
        // The groove is re-centred on the old centre: a centre y of 10 and a grown thickness of 6
        // give a top of 7.
        if (horizontal) rect = QRect(rect.left(), centre.y() - grown / 2, rect.width(), grown);
        else rect = QRect(centre.x() - grown / 2, rect.top(), grown, rect.height());
    }
    return rect;
}

void InstallDeviceStyle() {
    // Checking first means repeated calls keep the installed style instead of creating another.
    // QApplication takes ownership of the new style.
    if (!dynamic_cast<DeviceStyle*>(QApplication::style())) QApplication::setStyle(new DeviceStyle());
}

}  // namespace vl
