// The dialogs' controls at the device dpi: check boxes, icons, slider grooves and handles, tabs
// and scroll bars grow with the text (the toolkit alone keeps them at their 96-dpi size).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSlider>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTabBar>

#include <map>
#include <string>

#include "platform/screen_profile.h"
#include "settings/qt/dialog_conventions.h"
#include "support/qt_events.h"

namespace vl::test {
namespace {

class TestSlider : public QSlider {
public:
    TestSlider() : QSlider(Qt::Horizontal) {}
    QStyleOptionSlider Option() {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return option;
    }
};

// The sizes that should follow the text, at the profile's dpi.
std::map<std::string, int> Sizes() {
    std::map<std::string, int> sizes;
    QCheckBox box(QStringLiteral("Fade in"));
    box.setFont(DialogFont());
    QStyleOptionButton button;
    button.initFrom(&box);
    sizes["check box"] = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &button, &box).height();
    TestSlider slider;
    slider.resize(200, 100);
    const QStyleOptionSlider option = slider.Option();
    sizes["groove"] = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, &slider).height();
    sizes["handle"] = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).height();
    QTabBar tabs;
    tabs.setFont(DialogFont());
    tabs.setExpanding(false);
    tabs.addTab(QStringLiteral("Decoder"));
    tabs.adjustSize();
    sizes["tab height"] = tabs.tabRect(0).size().height();
    sizes["tab text room"] = tabs.tabRect(0).size().width() - QFontMetrics(DialogFont()).horizontalAdvance(QStringLiteral("Decoder"));
    sizes["list icon"] = box.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &box);
    sizes["scroll bar"] = box.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &box);
    sizes["text"] = QFontMetrics(DialogFont()).height();
    return sizes;
}

TEST(DeviceStyle, ControlsGrowWithTheTextAtTwiceTheDpi) {
    EnsureApplication();
    SetScreenProfile(ScreenProfile{});
    const std::map<std::string, int> small = Sizes();
    ScreenProfile large;
    ASSERT_TRUE(ParseScreenProfile("480x640@192", large));
    SetScreenProfile(large);
    const std::map<std::string, int> big = Sizes();
    SetScreenProfile(ScreenProfile{});
    for (const auto& [name, size] : small) {
        SCOPED_TRACE(name);
        ASSERT_GT(size, 0);
        // Twice the size, give or take the rounding of the parts it is made of.
        EXPECT_NEAR(2.0, static_cast<double>(big.at(name)) / size, 0.25) << size << " -> " << big.at(name);
    }
}

}  // namespace
}  // namespace vl::test
