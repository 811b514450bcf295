/*
 * Builds the About dialog on DeviceDialog and keeps its buffer line current while the box runs
 * modally. BufferInfoText fills string 20 from the engine's buffer counts. The constructor shows
 * that text once, and timerEvent replaces it every kRefreshMs.
 */
#include "settings/qt/about_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <cwchar>

#include "engine/player_engine.h"
#include "platform/qt/app_icon.h"
#include "ui/string_table.h"

namespace vl {

namespace {
constexpr int kRefreshMs = 500;

int Percent(uint32_t used, uint32_t total) {
    // Widened to 64 bits so that used * 100 cannot overflow, and a zero total gives 0 instead of a
    // division by zero; e.g. 3072 used of 4096 gives 307200 / 4096 = 75.
    return total == 0 ? 0 : static_cast<int>(static_cast<uint64_t>(used) * 100 / total);
}
}  // namespace

QString BufferInfoText(PlayerEngine& engine) {
    uint32_t audioTotal = 0, audioUsed = 0, streamTotal = 0, streamUsed = 0;
    engine.GetBufferInfo(audioTotal, audioUsed, streamTotal, streamUsed);
    wchar_t text[512];
    // The arguments follow string 20's order: the stream's used, total and percent, then the audio
    // ring's; byte counts are divided by 1024 to give kilobytes.
    std::swprintf(text, 512, GetString(20), static_cast<int>(streamUsed / 1024), static_cast<int>(streamTotal / 1024),
                  Percent(streamUsed, streamTotal), static_cast<int>(audioUsed / 1024),
                  static_cast<int>(audioTotal / 1024), Percent(audioUsed, audioTotal));
    return QString::fromWCharArray(text);
}

AboutBox::AboutBox(PlayerEngine& engine, QWidget* owner)
    : DeviceDialog(110, QStringLiteral("Versolune V" VERSOLUNE_VERSION), kDoneOnly, owner), engine_(engine) {
    setWindowTitle(QStringLiteral("About"));
    // The version line is the box's own text, also on a desktop.
    Title()->show();
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(DialogPixels(32), DialogPixels(32)));
    auto* row = new QHBoxLayout();
    row->addWidget(icon);
    row->addStretch();
    Body()->addLayout(row);
    buffers_ = new QLabel(BufferInfoText(engine_), this);
    buffers_->setObjectName(QStringLiteral("buffers"));
    buffers_->setTextFormat(Qt::PlainText);
    Body()->addWidget(buffers_);
    Body()->addStretch();
    timer_ = startTimer(kRefreshMs);
}

void AboutBox::timerEvent(QTimerEvent* event) {
    // Only this box's own timer refreshes the text; other timer events are ignored.
    if (event->timerId() == timer_) buffers_->setText(BufferInfoText(engine_));
}

void ShowAbout(QWidget* owner, PlayerEngine& engine) {
    AboutBox box(engine, owner);
    box.exec();
}

}  // namespace vl
