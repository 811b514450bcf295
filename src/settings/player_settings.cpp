/*
 * Loads and saves the player's settings under one registry key of the current user and pushes them
 * into a PlayerEngine, and hands the options, sleep-timer and URL dialogs to a SettingsDialogs
 * object set beforehand with SetSettingsDialogs. Plain numbers go through tables pairing a value
 * name with a pointer to an int32_t member, so load and save walk the same tables; effects, the
 * equalizer and paths are handled by hand. LoadSettings takes the engine's current output, stream
 * and ReplayGain options as defaults, overwrites them from the key and sends them back;
 * SaveSettings reads effects and equalizer from the engine.
 */
#include "settings/player_settings.h"

#include "engine/effects/effect.h"
#include "engine/player_engine.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/wave_out.h"
#include "settings/registry_keys.h"

namespace vl {

namespace {

// Stays null until SetSettingsDialogs; the Show methods then do nothing and return 0 or false.
SettingsDialogs* g_dialogs = nullptr;

// The effects are stored in the table's order: those with a switch before the equalizer, the
// level-only ones after it.
void LoadEffects(RegKey& key, PlayerEngine* engine, bool withSwitch) {
    for (const EffectDescriptor* e : kEffects) {
        // withSwitch picks the effects that have an enable value; the two calls place them before
        // and after the equalizer.
        if ((e->enableValue != nullptr) != withSwitch) continue;
        // Each effect starts from its table defaults before the stored values are read; without an
        // engine the values are read but not applied.
        EffectParams p = e->defaults;
        if (e->enableValue) key.QueryDword(e->enableValue, p.enable);
        key.QueryDword(e->rateValue, p.rate);
        if (e->delayValue) key.QueryDword(e->delayValue, p.delay);
        if (engine) engine->SetEffect(e->kind, p);
    }
}

void SaveEffects(RegKey& key, PlayerEngine& engine, bool withSwitch) {
    for (const EffectDescriptor* e : kEffects) {
        if ((e->enableValue != nullptr) != withSwitch) continue;
        EffectParams p = e->defaults;
        engine.GetEffect(e->kind, p);
        if (e->enableValue) key.SetDword(e->enableValue, p.enable);
        if (e->delayValue) key.SetDword(e->delayValue, p.delay);
        key.SetDword(e->rateValue, p.rate);
    }
}

struct RecordNumber {
    const wchar_t* name;
    // A pointer to an int32_t member, so one table drives both reads and writes through
    // this->*field.
    int32_t PlayerSettings::*field;
};
// Load order; the save writes the two paths after "ScrollTitle".
const RecordNumber kNumbers[] = {
    {L"Window Top Most", &PlayerSettings::windowTopMost},
    {L"Window Left", &PlayerSettings::windowLeft},
    {L"Window Top", &PlayerSettings::windowTop},
    {L"Repeat", &PlayerSettings::repeat},
    {L"Shuffle", &PlayerSettings::shuffle},
    {L"DrawPeek", &PlayerSettings::drawPeek},
    {L"TimeReverse", &PlayerSettings::timeReverse},
    {L"SaveDefPlayList", &PlayerSettings::saveDefPlayList},
    {L"AddExisting", &PlayerSettings::addExisting},
    {L"Resume", &PlayerSettings::resume},
    {L"ResumeTrack", &PlayerSettings::resumeTrack},
    {L"ResumeTime", &PlayerSettings::resumeTime},
    {L"PlayOnStart", &PlayerSettings::playOnStart},
    {L"TrayIcon", &PlayerSettings::trayIcon},
    {L"SearchSubFolders", &PlayerSettings::searchSubFolders},
    {L"ScrollTitle", &PlayerSettings::scrollTitle},
    {L"SleepMinutes", &PlayerSettings::sleepMinutes},
    {L"SleepPowerOff", &PlayerSettings::sleepPowerOff},
    {L"Window Width", &PlayerSettings::windowWidth},
    {L"Window Height", &PlayerSettings::windowHeight},
    {L"Window Maximized", &PlayerSettings::windowMaximized},
    {L"TrackNotifications", &PlayerSettings::trackNotifications},
};
// Index of "SleepMinutes" in kNumbers: SaveSettings writes LastDir and SkinFile just before it,
// after "ScrollTitle" at index 15, so adding or removing an entry ahead of it means changing this
// count.
const size_t kNumbersBeforePaths = 16;

const struct {
    const wchar_t* name;
    int32_t OutputSettings::*field;
} kOutputNumbers[] = {
    {L"OutputBufferLen", &OutputSettings::bufferLenMs},
    {L"OutputPrebuffer", &OutputSettings::prebufferPercent},
    {L"OutputFade", &OutputSettings::fade},
    {L"ScanCompletely", &OutputSettings::scanCompletely},
    {L"SuppressZeroSamples", &OutputSettings::suppressZeroSamples},
    {L"AlwaysOpenDev", &OutputSettings::alwaysOpenDev},
    {L"Crossfade", &OutputSettings::crossfadeSeconds},
    {L"BitPerfect", &OutputSettings::bitPerfect},
};

const struct {
    const wchar_t* name;
    int32_t ReplayGainSettings::*field;
} kReplayGainNumbers[] = {
    {L"ReplayGainMode", &ReplayGainSettings::mode},
    {L"ReplayGainPreamp", &ReplayGainSettings::preampDb},
    {L"ReplayGainUntagged", &ReplayGainSettings::untaggedDb},
    {L"ReplayGainPreventClipping", &ReplayGainSettings::preventClipping},
    {L"ReplayGainEncoderGain", &ReplayGainSettings::useEncoderGain},
    {L"ReplayGainMeasure", &ReplayGainSettings::measureUntagged},
};

const struct {
    const wchar_t* name;
    int32_t StreamSettings::*field;
} kStreamNumbers[] = {
    {L"StreamingBuffer", &StreamSettings::bufferBlocks},
    {L"StreamingPreBuffer", &StreamSettings::prebufferBlocks},
    {L"StreamingUseProxy", &StreamSettings::useProxy},
};

// A path of the longest a Linux path may be (4096 bytes, so at most 4096 characters) and its
// terminator, in UTF-16 bytes (two units for a character beyond the BMP are counted as one).
const uint32_t kPathBuffer = 2 * (4096 + 1);

// A text read straight into its field: empty when it cannot be read.
void ReadPath(const RegKey& key, const wchar_t* name, std::wstring& field) {
    // kPathBuffer is 8194 bytes; a failed read never leaves the field's earlier text behind.
    if (!key.QueryString(name, field, kPathBuffer)) field.clear();
}

}  // namespace

void SetSettingsDialogs(SettingsDialogs* dialogs) { g_dialogs = dialogs; }

PlayerSettings::PlayerSettings(int screenWidth, int screenHeight)
    : windowLeft((screenWidth - 238) / 2), windowTop((screenHeight - 80) / 2) {}

PlayerSettings::~PlayerSettings() = default;

ReplayGainSettings LoadReplayGainSettings() {
    ReplayGainSettings settings;
    RegKey key;
    // Without the key every field keeps its struct default.
    if (key.Open(HKEY_CURRENT_USER, kSettingsKey))
        for (const auto& n : kReplayGainNumbers) key.QueryDword(n.name, settings.*n.field);
    return settings;
}

void PlayerSettings::LoadSettings(PlayerEngine* engine) {
    // The engine's current output and stream options are the defaults.
    if (engine) {
        engine->GetOutputSettings(output);
        engine->GetStreamSettings(stream);
        replayGain = engine->GetReplayGain();
    }
    RegKey key;
    // A missing key skips all reads, but the defaults are still given to the engine below.
    if (key.Open(HKEY_CURRENT_USER, kSettingsKey)) {
        LoadEffects(key, engine, true);
        EqualizerParams eq = DefaultEqualizer();
        key.QueryDword(L"EqEnable", eq.enable);
        key.QueryDword(L"Preamp", eq.preamp);
        // Values are named EqBank1 to EqBank10 for bands 0 to 9.
        for (int i = 0; i < 10; ++i) key.QueryDword(L"EqBank" + std::to_wstring(i + 1), eq.band[i]);
        if (engine) engine->SetEqualizer(eq);
        LoadEffects(key, engine, false);

        for (const auto& n : kNumbers) key.QueryDword(n.name, this->*n.field);
        for (const auto& n : kOutputNumbers) key.QueryDword(n.name, output.*n.field);
        ReadPath(key, L"LastDir", lastDir);
        ReadPath(key, L"SkinFile", skinFile);
        for (const auto& n : kStreamNumbers) key.QueryDword(n.name, stream.*n.field);
        ReadPath(key, L"StreamingProxy", stream.proxy);
        for (const auto& n : kReplayGainNumbers) key.QueryDword(n.name, replayGain.*n.field);
        ReadPath(key, L"AudioOutput", audioOutput);
        key.Close();
    }
    // The preferred output is set even when the key is missing.
    SetPreferredAudioOutput(WideToUtf8(GetText(audioOutput)));
    if (engine) {
        // Pushed also on a first start, when the key does not exist yet.
        engine->SetPeakMeter(drawPeek != 0);
        engine->SetOutputSettings(output);
        engine->SetStreamSettings(stream);
        engine->SetReplayGain(replayGain);
    }
}

bool PlayerSettings::SaveSettings(PlayerEngine* engine) {
    RegKey key;
    if (!key.Create(HKEY_CURRENT_USER, kSettingsKey)) return false;
    // Without an engine no effect or equalizer value is written, so the stored ones stay.
    if (engine) {
        SaveEffects(key, *engine, true);
        EqualizerParams eq;
        engine->GetEqualizer(eq);
        key.SetDword(L"EqEnable", eq.enable);
        key.SetDword(L"Preamp", eq.preamp);
        for (int i = 0; i < 10; ++i) key.SetDword(L"EqBank" + std::to_wstring(i + 1), eq.band[i]);
        SaveEffects(key, *engine, false);
    }
    for (size_t i = 0; i < std::size(kNumbers); ++i) {
        if (i == kNumbersBeforePaths) {
            key.SetString(L"LastDir", GetText(lastDir));
            key.SetString(L"SkinFile", GetText(skinFile));
        }
        key.SetDword(kNumbers[i].name, this->*kNumbers[i].field);
    }
    for (const auto& n : kOutputNumbers) key.SetDword(n.name, output.*n.field);
    for (const auto& n : kStreamNumbers) key.SetDword(n.name, stream.*n.field);
    key.SetString(L"StreamingProxy", GetText(stream.proxy));
    for (const auto& n : kReplayGainNumbers) key.SetDword(n.name, replayGain.*n.field);
    key.SetString(L"AudioOutput", GetText(audioOutput));
    // The result is what Close reports, so a failure there also makes the save return false.
    return key.Close();
}

void PlayerSettings::ShowOptions(void* owner, PlayerEngine* engine) {
    if (!g_dialogs) return;
    // optionsEngine is set only while the dialog runs and cleared afterwards, so it is null
    // outside ShowOptions.
    optionsEngine = engine;
    g_dialogs->ShowOptions(*this, owner, engine);
    optionsEngine = nullptr;
}

bool PlayerSettings::ShowSleepTimer(void* owner) { return g_dialogs && g_dialogs->ShowSleepTimer(*this, owner); }

int PlayerSettings::ShowOpenUrl(void* owner, std::wstring& url) {
    if (!g_dialogs) return 0;
    int result = g_dialogs->ShowOpenUrl(*this, owner, url);
    return result;
}

int PlayerSettings::GetOptionPages(std::vector<OptionPage>& pages) {
    static const struct {
        int id;
        const wchar_t* title;
    } kPages[] = {{115, L"Preferences"}, {176, L"Decoder"},      {175, L"Streaming"}, {185, L"ReplayGain"},
                  {178, L"Skin"},        {177, L"Associations"}, {171, L"Plug-ins"}};
    // Appends without clearing pages and returns the total count, entries already there included;
    // every page points back at this object.
    for (const auto& p : kPages) pages.push_back(OptionPage{p.id, p.title, this});
    return static_cast<int>(pages.size());
}

}  // namespace vl
