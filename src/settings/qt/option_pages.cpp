/*
 * Builds the option pages of the settings dialog, each a PropertyPage that keeps a reference to
 * one PlayerSettings record. The constructors only lay out controls, through the shared row, text
 * and list helpers. OnInitDialog copies the record's values into the controls, and OnApply copies
 * them back, clamping each number to its page's range. Check boxes go through BoxBinding tables,
 * so one table drives their creation, their display and their reading by object name.
 * kBaseOptionPages pairs each page's dialog id with a factory that builds the page around the
 * record.
 */
#include "settings/qt/option_pages.h"

#include <QComboBox>
#include <QFileDialog>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/player_engine.h"
#include "platform/audio_devices.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/wave_out.h"
#include "platform/qt/qt_paths.h"
#include "platform/qt/wrapping_check_box.h"
#include "settings/qt/associations_page.h"
#include "settings/qt/file_browser.h"

namespace vl {

namespace {

// Used as the length limit of the path edits and, plus one, as the file browser's maxPath.
constexpr int kPathUnits = 4096;  // the longest path Linux takes

// A row "label [edit][spin] unit" of a page; returns the edit, named name (its spin name + "Spin").
QLineEdit* AddNumberRow(PropertyPage& page, const char* label, const char* name, int maxLength, SpinRule rule,
                        const char* unit) {
    // The row is its own layout inside the body, so label, edit, spin and unit stay on one line,
    // and the trailing stretch keeps them at the left.
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(QString::fromUtf8(label), &page));
    // maxLength only limits the digits that can be typed: with 4 digits the buffer row takes 9999,
    // which OnApply then clamps to kBufferLenMax.
    QLineEdit* edit = AddNumberEdit(page, *row, QLatin1String(name), RowControlName(name, "Spin"), maxLength, rule);
    row->addWidget(new QLabel(QString::fromUtf8(unit), &page));
    row->addStretch();
    page.Body()->addLayout(row);
    return edit;
}

// The edit gets stretch factor 1, so it takes all the width the row's label leaves over.
QLineEdit* AddTextEdit(PropertyPage& page, QHBoxLayout& row, const char* name) {
    auto* edit = new QLineEdit(&page);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(kPathUnits);
    row.addWidget(edit, 1);
    return edit;
}

// ---------------------------------------------------------------- Preferences

const BoxBinding kPreferenceBoxes[] = {
    {"drawPeakMeter", "Draw Peak meter", [](PlayerSettings& s) -> int32_t& { return s.drawPeek; }},
    {"loadPreviousPlaylist", "Load previous Playlist", [](PlayerSettings& s) -> int32_t& { return s.saveDefPlayList; }},
    {"addExistingFilesOnly", "Add to playlist existing files", [](PlayerSettings& s) -> int32_t& { return s.addExisting; }},
    {"resume", "Resume (Save position and track)", [](PlayerSettings& s) -> int32_t& { return s.resume; }},
    {"playOnStart", "Start playback at startup", [](PlayerSettings& s) -> int32_t& { return s.playOnStart; }},
    {"trayIcon", "Add tray icon", [](PlayerSettings& s) -> int32_t& { return s.trayIcon; }},
    {"scrollTitle", "Scroll title", [](PlayerSettings& s) -> int32_t& { return s.scrollTitle; }},
    {"trackNotifications", "Notify when the song changes", [](PlayerSettings& s) -> int32_t& { return s.trackNotifications; }},
};

// Eight check boxes bound to PlayerSettings fields through kPreferenceBoxes; there are no other
// controls.
class PreferencesPage : public PropertyPage {
public:
    explicit PreferencesPage(PlayerSettings& settings)
        : PropertyPage(115, QStringLiteral("Preferences")), settings_(settings) {
        AddBoxes(*this, kPreferenceBoxes);
        // The tray box exists but is not shown on the device.
        findChild<QCheckBox*>(QStringLiteral("trayIcon"))->setVisible(false);
        // The trailing stretch keeps the boxes packed at the top of a tall page.
        Body()->addStretch();
    }
    // The hidden tray box is still filled and read back like the others, so trayIcon keeps its
    // stored value through Done.
    void OnInitDialog() override { ShowBoxes(*this, kPreferenceBoxes, settings_); }
    void OnApply() override { ReadBoxes(*this, kPreferenceBoxes, settings_); }

private:
    PlayerSettings& settings_;
};

// ---------------------------------------------------------------- Decoder

constexpr int kBufferLenMin = 20, kBufferLenMax = 5000;
constexpr int kPrebufferMax = 100;
constexpr int kCrossfadeMax = 12;

// The table's order is the order in which the boxes appear below the number rows.
const BoxBinding kDecoderBoxes[] = {
    {"fadeIn", "Fade in", [](PlayerSettings& s) -> int32_t& { return s.output.fade; }},
    {"scanCompletely", "Scan file completely", [](PlayerSettings& s) -> int32_t& { return s.output.scanCompletely; }},
    {"suppressZeroSamples", "Suppress zero samples", [](PlayerSettings& s) -> int32_t& { return s.output.suppressZeroSamples; }},
    {"alwaysOpenDevice", "Always open output device (noiseless)", [](PlayerSettings& s) -> int32_t& { return s.output.alwaysOpenDev; }},
};

// The outputs in the order of the output list: its value in the settings, its text.
struct OutputKind {
    const char* value;
    const char* text;
    // Lists the devices of this output; nullptr means the output has no device list, and the
    // device combo is then disabled.
    std::vector<AudioDevice> (*devices)();
};
// The index in this table is the row of the output combo, so the order must match the texts added
// in the constructor; row 0 is stored as an empty string.
const OutputKind kOutputKinds[] = {
    {"auto", "Automatic (sound server, else ALSA)", nullptr},
    {"pulse", "Sound server (PulseAudio, PipeWire)", SoundServerSinks},
    {"alsa", "ALSA", AlsaDevices},
};

// Output kind and device, buffer, prebuffer and crossfade numbers, and the decoder check boxes.
// The device combo is rebuilt from the chosen kind's device list each time the kind changes.
class DecoderPage : public PropertyPage {
public:
    explicit DecoderPage(PlayerSettings& settings) : PropertyPage(176, QStringLiteral("Decoder")), settings_(settings) {
        Body()->addWidget(new QLabel(QStringLiteral("Output : "), this));
        output_ = new QComboBox(this);
        output_->setObjectName(QStringLiteral("audioOutput"));
        for (const OutputKind& kind : kOutputKinds) output_->addItem(QString::fromUtf8(kind.text));
        Body()->addWidget(output_);
        device_ = new QComboBox(this);
        device_->setObjectName(QStringLiteral("audioDevice"));
        Body()->addWidget(device_);
        gone_ = new QLabel(this);
        gone_->setObjectName(QStringLiteral("audioDeviceGone"));
        gone_->setWordWrap(true);
        gone_->setVisible(false);
        Body()->addWidget(gone_);
        bufferLen_ = AddNumberRow(*this, "Output Buffer length : ", "bufferLength", 4,
                                  SpinRule{50, kBufferLenMin, kBufferLenMax}, "ms");
        prebuffer_ = AddNumberRow(*this, "Output Prebuffer : ", "prebuffer", 3, SpinRule{5, 0, kPrebufferMax}, "%");
        crossfade_ = AddNumberRow(*this, "Crossfade (0 = off) : ", "crossfade", 2, SpinRule{1, 0, kCrossfadeMax}, "s");
        AddBoxes(*this, kDecoderBoxes);
        Body()->addStretch();
        // activated fires only on the user's choice, not on setCurrentIndex in OnInitDialog; a new
        // kind starts at its default device, since no device name is passed.
        connect(output_, &QComboBox::activated, this, [this](int) { FillDevices(std::string()); });
    }
    void OnInitDialog() override {
        // The setting is "kind" or "kind:device", cut at its first colon so a device name may hold
        // colons: "alsa:hw:1" gives kind "alsa" and device "hw:1".
        std::string chosen = WideToUtf8(GetText(settings_.audioOutput));
        size_t colon = chosen.find(':');
        std::string kind = chosen.substr(0, colon);
        int index = 0;
        // A kind that matches no table entry, the empty setting included, leaves index 0, the
        // automatic output.
        for (int i = 0; i < static_cast<int>(std::size(kOutputKinds)); ++i)
            if (kind == kOutputKinds[i].value) index = i;
        output_->setCurrentIndex(index);
        // The automatic output never takes a device; a kind with no colon shows its default
        // device.
        FillDevices(index > 0 && colon != std::string::npos ? chosen.substr(colon + 1) : std::string());
        bufferLen_->setText(QString::number(settings_.output.bufferLenMs));
        prebuffer_->setText(QString::number(settings_.output.prebufferPercent));
        crossfade_->setText(QString::number(settings_.output.crossfadeSeconds));
        ShowBoxes(*this, kDecoderBoxes, settings_);
    }
    void OnApply() override {
        std::string chosen;
        // currentIndex is -1 on an empty combo, which is then saved like the automatic output.
        int index = std::max(0, output_->currentIndex());
        if (index > 0) {
            chosen = kOutputKinds[index].value;
            std::string device = device_->currentData().toString().toStdString();
            // The "Default device" row carries empty data, so choosing it stores only the kind,
            // such as "pulse".
            if (!device.empty()) chosen += ":" + device;
        }
        SetText(settings_.audioOutput, Utf8ToWide(chosen));
        // The next time the device opens (the next song, or play after a stop).
        SetPreferredAudioOutput(chosen);
        // Out-of-range input is pulled to the nearest bound: 10 ms becomes 20, 9999 becomes 5000.
        settings_.output.bufferLenMs = static_cast<int32_t>(std::clamp<long>(EditNumber(*bufferLen_), kBufferLenMin, kBufferLenMax));
        settings_.output.prebufferPercent = static_cast<int32_t>(std::clamp<long>(EditNumber(*prebuffer_), 0, kPrebufferMax));
        settings_.output.crossfadeSeconds = static_cast<int32_t>(std::clamp<long>(EditNumber(*crossfade_), 0, kCrossfadeMax));
        ReadBoxes(*this, kDecoderBoxes, settings_);
    }

private:
    // The devices of the chosen output, `chosen` selected; one that is gone stays listed (and
    // chosen) with a word that the default device plays instead.
    void FillDevices(const std::string& chosen) {
        // max guards against index -1 on an empty combo.
        const OutputKind& kind = kOutputKinds[std::max(0, output_->currentIndex())];
        device_->clear();
        // Row 0 is always the default device with empty data; selected staying 0 also means that
        // no listed device matched chosen.
        device_->addItem(QStringLiteral("Default device"), QString());
        std::vector<AudioDevice> devices = kind.devices ? kind.devices() : std::vector<AudioDevice>();
        int selected = 0;
        for (const AudioDevice& d : devices) {
            QString name = QString::fromStdString(d.name);
            // Shows "description (name)" unless the two are equal; the name alone is kept as the
            // row's data.
            QString text = d.description == d.name ? name : QString::fromStdString(d.description) + " (" + name + ")";
            device_->addItem(text, name);
            // If two devices have the same name, the later one is selected.
            if (d.name == chosen) selected = device_->count() - 1;
        }
        // Example: chosen "hw:2" with no such device adds a row "hw:2 (not found)" whose data is
        // "hw:2", so Done saves the choice unchanged instead of falling back to the default.
        bool gone = !chosen.empty() && selected == 0;
        if (gone) {
            device_->addItem(QString::fromStdString(chosen) + QStringLiteral(" (not found)"), QString::fromStdString(chosen));
            selected = device_->count() - 1;
            gone_->setText(QStringLiteral("The chosen device %1 is not there now: the default device plays until it is back.")
                               .arg(QString::fromStdString(chosen)));
        }
        gone_->setVisible(gone);
        device_->setCurrentIndex(selected);
        // The automatic output has no list, so its combo stays disabled on "Default device".
        device_->setEnabled(kind.devices != nullptr);
    }

    PlayerSettings& settings_;
    QComboBox* output_;
    QComboBox* device_;
    QLabel* gone_;
    QLineEdit* bufferLen_;
    QLineEdit* prebuffer_;
    QLineEdit* crossfade_;
};

// ---------------------------------------------------------------- Streaming

constexpr int kStreamKbMin = 4, kStreamKbMax = 1024;

// Buffer and prebuffer sizes in KB over settings stored in 2 KB blocks, plus the proxy box and its
// address.
class StreamingPage : public PropertyPage {
public:
    explicit StreamingPage(PlayerSettings& settings)
        : PropertyPage(175, QStringLiteral("Streaming")), settings_(settings) {
        // The same rule serves both rows, so both take 4 to 1024 KB.
        const SpinRule kb{2, kStreamKbMin, kStreamKbMax};
        buffer_ = AddNumberRow(*this, "Buffer size : ", "streamBuffer", 4, kb, "KB");
        prebuffer_ = AddNumberRow(*this, "Prebuffer : ", "streamPrebuffer", 4, kb, "KB");
        useProxy_ = new WrappingCheckBox(QStringLiteral("Use Proxy server"), this);
        useProxy_->setObjectName(QStringLiteral("useProxy"));
        Body()->addWidget(useProxy_);
        auto* row = new QHBoxLayout();
        row->addWidget(new QLabel(QStringLiteral("Address :"), this));
        proxy_ = AddTextEdit(*this, *row, "proxy");
        Body()->addLayout(row);
        Body()->addStretch();
    }
    void OnInitDialog() override {
        // The settings count 2 KB blocks: 16 blocks show as 32 KB.
        buffer_->setText(QString::number(settings_.stream.bufferBlocks * 2));
        prebuffer_->setText(QString::number(settings_.stream.prebufferBlocks * 2));
        proxy_->setText(QString::fromStdWString(GetText(settings_.stream.proxy)));
        useProxy_->setChecked(settings_.stream.useProxy != 0);
    }
    void OnApply() override {
        ApplyKilobytes(*buffer_, settings_.stream.bufferBlocks);
        ApplyKilobytes(*prebuffer_, settings_.stream.prebufferBlocks);
        // The address is saved even while the proxy box is unticked, so it is kept for later.
        SetText(settings_.stream.proxy, proxy_->text().toStdWString());
        settings_.stream.useProxy = useProxy_->isChecked() ? 1 : 0;
    }

private:
    // Kilobytes to blocks of 2 KB; 3 or less (text that is not a number too) keeps the setting.
    static void ApplyKilobytes(const QLineEdit& edit, int32_t& blocks) {
        // Examples: 5 KB stays 5 and becomes 2 blocks (odd sizes round down); 2000 KB is cut to
        // 1024 and gives 512 blocks; 3 leaves the blocks as they were.
        long kb = EditNumber(edit);
        if (kb > 3) blocks = static_cast<int32_t>(std::min<long>(std::max<long>(kb, kStreamKbMin), kStreamKbMax) / 2);
    }

    PlayerSettings& settings_;
    QLineEdit* buffer_;
    QLineEdit* prebuffer_;
    QCheckBox* useProxy_;
    QLineEdit* proxy_;
};

// ---------------------------------------------------------------- ReplayGain

constexpr int kGainDbMin = -15, kGainDbMax = 15;

// Mode combo, preamp and untagged-gain rows in dB, and three check boxes, all over
// settings_.replayGain.
class ReplayGainPage : public PropertyPage {
public:
    explicit ReplayGainPage(PlayerSettings& settings)
        : PropertyPage(185, QStringLiteral("ReplayGain")), settings_(settings) {
        // The mode on a line of its own, so that its longest text fits a narrow screen.
        Body()->addWidget(new QLabel(QStringLiteral("Mode : "), this));
        mode_ = new QComboBox(this);
        mode_->setObjectName(QStringLiteral("replayGainMode"));
        // In the order of the mode values: off, track, album, auto.
        mode_->addItems({QStringLiteral("Off"), QStringLiteral("Track gain"), QStringLiteral("Album gain"),
                         QStringLiteral("Album gain for albums in order")});
        Body()->addWidget(mode_);
        const SpinRule db{1, kGainDbMin, kGainDbMax};
        preamp_ = AddNumberRow(*this, "Preamp : ", "replayGainPreamp", 3, db, "dB");
        untagged_ = AddNumberRow(*this, "Files without gain : ", "untaggedGain", 3, db, "dB");
        preventClipping_ = new WrappingCheckBox(QStringLiteral("Prevent clipping by the peak"), this);
        preventClipping_->setObjectName(QStringLiteral("preventClipping"));
        Body()->addWidget(preventClipping_);
        encoderGain_ = new WrappingCheckBox(QStringLiteral("Use the encoder's gain of untagged MP3 files (LAME header)"), this);
        encoderGain_->setObjectName(QStringLiteral("encoderGain"));
        Body()->addWidget(encoderGain_);
        measure_ = new WrappingCheckBox(QStringLiteral("Measure files without gain in the background"), this);
        measure_->setObjectName(QStringLiteral("measureUntagged"));
        Body()->addWidget(measure_);
        Body()->addStretch();
    }
    void OnInitDialog() override {
        const ReplayGainSettings& r = settings_.replayGain;
        measure_->setChecked(r.measureUntagged != 0);
        // A stored mode outside 0..3 still selects a row: 7 shows the last mode, -2 shows "Off".
        mode_->setCurrentIndex(std::clamp(r.mode, 0, 3));
        preamp_->setText(QString::number(r.preampDb));
        untagged_->setText(QString::number(r.untaggedDb));
        preventClipping_->setChecked(r.preventClipping != 0);
        encoderGain_->setChecked(r.useEncoderGain != 0);
    }
    void OnApply() override {
        ReplayGainSettings& r = settings_.replayGain;
        // An empty selection (-1) is saved as 0, "Off".
        r.mode = std::max(0, mode_->currentIndex());
        // Both gains are limited to -15..15 dB; a typed -20 is saved as -15.
        r.preampDb = static_cast<int32_t>(std::clamp<long>(EditNumber(*preamp_), kGainDbMin, kGainDbMax));
        r.untaggedDb = static_cast<int32_t>(std::clamp<long>(EditNumber(*untagged_), kGainDbMin, kGainDbMax));
        r.preventClipping = preventClipping_->isChecked() ? 1 : 0;
        r.useEncoderGain = encoderGain_->isChecked() ? 1 : 0;
        r.measureUntagged = measure_->isChecked() ? 1 : 0;
    }

private:
    PlayerSettings& settings_;
    QComboBox* mode_;
    QLineEdit* preamp_;
    QLineEdit* untagged_;
    QCheckBox* preventClipping_;
    QCheckBox* encoderGain_;
    QCheckBox* measure_;
};

// ---------------------------------------------------------------- Skin

class SkinPage : public PropertyPage {
public:
    // A path edit for the skin file and a Browse button that fills it.
    explicit SkinPage(PlayerSettings& settings) : PropertyPage(178, QStringLiteral("Skin")), settings_(settings) {
        auto* row = new QHBoxLayout();
        row->addWidget(new QLabel(QStringLiteral("File : "), this));
        file_ = AddTextEdit(*this, *row, "skinFile");
        Body()->addLayout(row);
        auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
        browse->setObjectName(QStringLiteral("browseSkin"));
        auto* buttons = new QHBoxLayout();
        buttons->addStretch();
        buttons->addWidget(browse);
        Body()->addLayout(buttons);
        Body()->addStretch();
        connect(browse, &QPushButton::clicked, this, &SkinPage::Browse);
    }
    void OnInitDialog() override { file_->setText(QString::fromStdWString(GetText(settings_.skinFile))); }
    void OnApply() override { SetText(settings_.skinFile, PathOfOwnText(file_->text())); }

private:
    void Browse() {
        // The desktop layout uses the desktop's file dialog, the device layout the player's own
        // browser; both start in lastDir and record the chosen file's folder there.
        if (DesktopDialogs()) {
            // The desktop's own file dialog.
            const std::wstring lastDir = GetText(settings_.lastDir);
            const QUrl url = QFileDialog::getOpenFileUrl(this, QStringLiteral("Choose a Skin"),
                                                         lastDir.empty() ? QUrl() : FileUrl(lastDir),
                                                         QStringLiteral("Skins (*.gps)"), nullptr,
                                                         QFileDialog::Options(), {QStringLiteral("file")});
            // Cancel gives an empty URL, which is not a local file, so the field and lastDir stay
            // as they were.
            if (!url.isLocalFile()) return;
            const std::wstring path = PathOfFileUrl(url);
            file_->setText(QString::fromStdWString(path));
            // lastDir is updated as soon as a file is picked, before Done, so the next Browse
            // starts in that folder.
            SetText(settings_.lastDir, DirName(path));
            return;
        }
        FileBrowserRequest request;
        request.extensions = {L".gps"};
        request.maxPath = kPathUnits + 1;
        request.includeSubfolders = settings_.searchSubFolders != 0;
        request.initialFolder = GetText(settings_.lastDir);
        // Cancel leaves everything, the sub-folder choice included, unchanged.
        if (BrowseForFiles(request, this) != 1) return;
        // On OK the sub-folder choice is kept even when no file was ticked.
        settings_.searchSubFolders = request.includeSubfolders ? 1 : 0;
        if (request.results.empty()) return;
        // Only the first ticked file is used when several are ticked.
        const std::wstring& path = request.results.front();
        file_->setText(QString::fromStdWString(path));
        size_t slash = path.rfind(L'/');
        // The folder is the text before the last slash: "/home/u/skins/a.gps" gives
        // "/home/u/skins"; a file directly in "/" gives an empty lastDir.
        SetText(settings_.lastDir, slash == std::wstring::npos ? std::wstring() : path.substr(0, slash));
    }

    PlayerSettings& settings_;
    QLineEdit* file_;
};

// ---------------------------------------------------------------- Plug-ins

class PluginsPage : public PropertyPage {
public:
    // The engine's plug-ins in a list, with one Configure button enabled only for a selected
    // plug-in that reports VL_CAP_CONFIGURE.
    explicit PluginsPage(PlayerSettings& settings)
        : PropertyPage(171, QStringLiteral("Plug-ins")), settings_(settings) {
        list_ = AddListWithButtons(*this, "plugins", {{"configure", "Configure..."}});
        // AddListWithButtons returns only the list, so the button is found by the object name
        // given here.
        configure_ = findChild<QPushButton*>(QStringLiteral("configure"));
        connect(list_, &QListWidget::itemSelectionChanged, this, &PluginsPage::UpdateButton);
        connect(list_, &QListWidget::itemDoubleClicked, this, &PluginsPage::Configure);
        connect(configure_, &QPushButton::clicked, this, &PluginsPage::Configure);
    }
    void OnInitDialog() override {
        // No row is selected yet, so the button starts disabled until a selection change calls
        // UpdateButton.
        configure_->setEnabled(false);
        PlayerEngine* engine = settings_.optionsEngine;
        // Without an engine in the settings the list stays empty.
        if (!engine) return;
        for (int i = 0; i < engine->GetPluginCount(); ++i) {
            const VlDecoderRecord* record = engine->GetPlugin(i);
            if (!record) continue;
            wchar_t name[260] = {};
            record->GetName(name);
            // The buffer is zeroed and its last unit forced to 0, so a name that fills all 260
            // units still ends inside it.
            name[259] = 0;
            auto* item = new QListWidgetItem(QString::fromWCharArray(name), list_);
            // The row keeps the engine's index, because plug-ins without a record are skipped and
            // rows and indices can then differ.
            item->setData(Qt::UserRole, i);
        }
    }

private:
    // The selected plug-in when it has something to configure, else -1.
    int SelectedConfigurable() const {
        QList<QListWidgetItem*> selected = list_->selectedItems();
        PlayerEngine* engine = settings_.optionsEngine;
        if (selected.isEmpty() || !engine) return -1;
        int index = selected.front()->data(Qt::UserRole).toInt();
        // The index comes from the row's data, so it is the engine's index, not the list row.
        return engine->GetPluginCaps(index) & VL_CAP_CONFIGURE ? index : -1;
    }
    void UpdateButton() { configure_->setEnabled(SelectedConfigurable() >= 0); }
    void Configure() {
        int index = SelectedConfigurable();
        if (index < 0) return;
        // The record is looked up again at click time; if there is none, nothing happens.
        if (const VlDecoderRecord* record = settings_.optionsEngine->GetPlugin(index)) record->Configure(this);
    }

    PlayerSettings& settings_;
    QListWidget* list_;
    QPushButton* configure_;
};

// One factory per page class, so kBaseOptionPages can hold plain function pointers.
template <class Page>
PropertyPage* Create(PlayerSettings& settings) {
    return new Page(settings);
}

}  // namespace

// The list gets stretch factor 1 and so takes the spare height; the buttons' height goes through
// DialogPixels and follows the display's scale.
QListWidget* AddListWithButtons(PropertyPage& page, const char* listName,
                                std::initializer_list<std::pair<const char*, const char*>> buttons) {
    auto* list = new QListWidget(&page);
    list->setObjectName(QLatin1String(listName));
    page.Body()->addWidget(list, 1);
    auto* row = new QHBoxLayout();
    for (const auto& [name, text] : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(text), &page);
        button->setObjectName(QLatin1String(name));
        button->setFixedHeight(DialogPixels(20));
        row->addWidget(button);
    }
    row->addStretch();
    page.Body()->addLayout(row);
    return list;
}

// Dialog id and factory of each page; the Associations page comes from its own factory.
const OptionPageKind kBaseOptionPages[7] = {
    {115, Create<PreferencesPage>}, {176, Create<DecoderPage>},      {175, Create<StreamingPage>},
    {185, Create<ReplayGainPage>},  {178, Create<SkinPage>},         {177, CreateAssociationsPage},
    {171, Create<PluginsPage>},
};

}  // namespace vl
