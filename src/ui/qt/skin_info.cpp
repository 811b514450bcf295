/*
 * Builds the window's look from one section of a skin file: the version, background, digit, status
 * and play-option strips, display flag, colours and button strips, with a built-in resource for
 * each bitmap that does not load. Strips become image lists cut cell by cell at the screen's dpi
 * and pixel ratio. PocketSkinInfo runs the same steps on its own section, adding a screen-sized
 * background, a built-in mark and playlist colours.
 */
#include "ui/qt/skin_info.h"

#include <cmath>

#include "platform/qt/bitmap_stretch.h"
#include "platform/text.h"
#include "ui/skin_file.h"

namespace vl {

namespace {

// A strip the skin may supply: its cell size in 96-dpi pixels, the skin file key naming its
// bitmap, and the built-in resource used when that bitmap does not load.
struct ImageSlot {
    int index;
    const wchar_t* key;
    int cellWidth;
    int cellHeight;
    int resource;
};

constexpr ImageSlot kNumberSlot{kSkinNumber, L"Number", 8, 15, kResNumber};
constexpr ImageSlot kStatusSlot{kSkinStatus, L"Status", 9, 9, kResStatus};
constexpr ImageSlot kPlayOptionSlot{kSkinPlayOption, L"PlayOption", 10, 7, kResPlayOption};
constexpr ImageSlot kButtonSlot{kSkinButton, L"Button", 16, 16, kResButton};
constexpr ImageSlot kVersion2Slots[] = {
    {kSkinButtonNormal, L"ButtonNormal", 25, 20, kResButtonNormal},
    {kSkinButtonPush, L"ButtonPush", 25, 20, kResButtonPush},
    {kSkinVolumeSlider, L"VolumeSlider", 51, 20, kResVolumeSlider},
    {kSkinVolumeTrack, L"VolumeTrack", 10, 20, kResVolumeTrack},
};

}  // namespace

SkinInfo::SkinInfo(int dpiX, int dpiY, double pixelRatio)
    : dpiX_(dpiX > 0 ? dpiX : 96), dpiY_(dpiY > 0 ? dpiY : 96), pixelRatio_(pixelRatio > 0 ? pixelRatio : 1.0) {
    // Qualified so the base defaults are set here; PocketSkinInfo's constructor then sets its own.
    SkinInfo::ResetDefaults();
}

SkinInfo::~SkinInfo() { SkinInfo::Unload(); }

void SkinInfo::ResetDefaults() {
    colors_[kDispColor] = 0x0004DFA9;
    colors_[kInfoColor] = 0;
    colors_[kTitleColor] = 0;
    colors_[kSeekColor] = colors_[kPeekColorL] = colors_[kPeekColorR] = 0x000EAE8B;
    displayFlag_ = 0;
}

void SkinInfo::Unload() {
    background_ = QImage();
    for (auto& list : images_) list.reset();
    ResetDefaults();
}

// Null for an index outside the enum and for a slot whose strip did not load.
const ImageList* SkinInfo::GetImageList(int index) const {
    if (index < 0 || index >= kSkinImageCount) return nullptr;
    return images_[index].get();
}

uint32_t SkinInfo::GetColor(int index) const {
    return index < 0 || index >= kSkinColorCount ? 0 : colors_[index];
}

int32_t SkinInfo::ParseColor(const std::wstring& text) { return ParseSkinColor(text); }

QImage SkinInfo::LoadBitmapFile(const std::wstring& path) {
    if (path.empty()) return QImage();
    return QImage(QString::fromStdString(NativePath(path)));
}

// The device dpi relative to 96: 96 dpi at pixel ratio 2 asks NearestBitmapScale for 2.0.
int SkinInfo::BitmapScale() const { return NearestBitmapScale(dpiX_ * pixelRatio_ / 96.0); }

std::unique_ptr<ImageList> SkinInfo::CreateImageList(int cellWidth, int cellHeight, const std::wstring& path,
                                                     int resourceId) {
    const int width = ScalePixels(cellWidth, dpiX_);
    const int height = ScalePixels(cellHeight, dpiX_);
    if (width <= 0 || height <= 0) return nullptr;
    // A skin file's strip is taken as drawn at 96 dpi; a built-in one comes at BitmapScale, so
    // each of its cells is scale times wider.
    int scale = 1;  // the strip's pixels per 96-dpi pixel
    QImage strip = LoadBitmapFile(path);
    if (strip.isNull()) strip = LoadResourceBitmap(resourceId, scale = BitmapScale());
    if (strip.isNull()) return nullptr;
    auto list = std::make_unique<ImageList>(width, height, pixelRatio_);
    // Cell by cell: scaling the strip as a whole would round away cells at resolutions that are
    // not whole multiples of 96 dpi (a 30-pixel strip of 10-pixel cells holds only 2 cells of 13
    // at 120 dpi). The key colour goes first, so that filtering blends with transparency.
    const int stripCell = cellWidth * scale;
    // Example: cellWidth 10 at scale 2 gives stripCell 20, so a 60-pixel strip yields 3 columns; a
    // strip narrower than one cell counts as one column.
    const int columns = strip.width() >= stripCell && stripCell > 0 ? strip.width() / stripCell : 1;
    // The height goes back to 96-dpi pixels, is scaled by the vertical resolution, then turned
    // into device pixels to match the cells.
    const int stripHeight = static_cast<int>(std::lround(ScalePixels(strip.height() / scale, dpiY_) * pixelRatio_));
    strip = KeyedOut(strip);
    StretchBitmap(strip, list->DeviceCellWidth(), stripHeight, columns, 1, true);
    list->AddMasked(strip);
    return list;
}

void SkinInfo::LoadImage(int index, int cellWidth, int cellHeight, const std::wstring& path, int resourceId) {
    // Replaces whatever the slot held; a strip that loads from neither source leaves it null.
    images_[index] = CreateImageList(cellWidth, cellHeight, path, resourceId);
}

int SkinInfo::LoadVersion(const SkinFile& file, const std::wstring& section) {
    return file.ReadVersion(section);
}

void SkinInfo::SetBackground(const SkinFile& file, const std::wstring& section, const std::wstring& key) {
    // Only an empty background is filled, so of several keys tried in turn the first whose bitmap
    // loads wins.
    if (background_.isNull()) background_ = LoadBitmapFile(file.BitmapPath(section, key));
}

void SkinInfo::LoadCommonImages(const SkinFile& file, const std::wstring& section) {
    // Runs after SetBackground, so the built-in background is used only when the skin supplied
    // none.
    if (background_.isNull()) background_ = LoadResourceBitmap(kResBackground, BitmapScale());
    for (const ImageSlot& slot : {kNumberSlot, kStatusSlot, kPlayOptionSlot})
        LoadImage(slot.index, slot.cellWidth, slot.cellHeight, file.BitmapPath(section, slot.key), slot.resource);
}

void SkinInfo::LoadFlagAndColors(const SkinFile& file, const std::wstring& section) {
    file.ReadFlag(section, L"Disp", displayFlag_);
    static const std::pair<const wchar_t*, int> kColors[] = {
        {L"DispColor", kDispColor}, {L"PeekColorL", kPeekColorL}, {L"PeekColorR", kPeekColorR},
        {L"InfoColor", kInfoColor}, {L"TitleColor", kTitleColor}, {L"SeekColor", kSeekColor}};
    bool given[kSkinColorCount] = {};
    // All colours are read before the derivation below, so a DispColor from the skin is the panel
    // the derived text colours are judged against.
    for (const auto& [key, index] : kColors) {
        std::wstring value;
        if (!file.Read(section, key, value)) continue;
        int32_t parsed = ParseColor(value);
        // -1 marks text that is no colour: the default stays and the key counts as not given.
        if (parsed == -1) continue;
        colors_[index] = static_cast<uint32_t>(parsed);
        given[index] = true;
    }
    // Texts whose colour the skin leaves open stay readable on the panel it colours.
    for (int index : {kInfoColor, kTitleColor})
        if (!given[index]) colors_[index] = ReadableTextColor(colors_[kDispColor], colors_[index]);
}

void SkinInfo::LoadButtonImages(const SkinFile& file, const std::wstring& section, int version) {
    if (version > 1) {
        for (const ImageSlot& slot : kVersion2Slots)
            LoadImage(slot.index, slot.cellWidth, slot.cellHeight, file.BitmapPath(section, slot.key),
                      slot.resource);
    } else {
        LoadImage(kButtonSlot.index, kButtonSlot.cellWidth, kButtonSlot.cellHeight,
                  file.BitmapPath(section, kButtonSlot.key), kButtonSlot.resource);
    }
}

bool SkinInfo::Load(const std::wstring& path) {
    // Clears the previous skin first: the background must be null for SetBackground to fill it,
    // and colours start from defaults.
    Unload();
    SkinFile file(path);
    const int version = LoadVersion(file, kSkinSection);
    SetBackground(file, kSkinSection, L"Background");
    LoadCommonImages(file, kSkinSection);
    LoadFlagAndColors(file, kSkinSection);
    LoadButtonImages(file, kSkinSection, version);
    return true;
}

PocketSkinInfo::PocketSkinInfo(int screenWidth, int screenHeight, int dpiX, int dpiY, double pixelRatio)
    : SkinInfo(dpiX, dpiY, pixelRatio), screenWidth_(screenWidth), screenHeight_(screenHeight) {
    PocketSkinInfo::ResetDefaults();
}

PocketSkinInfo::~PocketSkinInfo() { PocketSkinInfo::Unload(); }

void PocketSkinInfo::ResetDefaults() {
    SkinInfo::ResetDefaults();
    pocketColors_[kPlaylistBackColor] = 0x0004DFA9;
    pocketColors_[kPlaylistTextColor] = 0;
    pocketColors_[kLyricsHighLightColor] = 0x00FF0000;
    playlistFlag_ = 1;
}

uint32_t PocketSkinInfo::GetPocketColor(int index) const {
    return index < 0 || index >= kPocketColorCount ? 0 : pocketColors_[index];
}

bool PocketSkinInfo::Load(const std::wstring& path) {
    Unload();
    SkinFile file(path);
    const int version = LoadVersion(file, kPocketSkinSection);
    // The background sized for this screen is tried before the plain Background key.
    SetBackground(file, kPocketSkinSection, SizedBackgroundKey(screenWidth_, screenHeight_));
    SetBackground(file, kPocketSkinSection, L"Background");
    LoadCommonImages(file, kPocketSkinSection);
    // No skin key is read for the mark: the empty path makes it always come from the built-in
    // resource.
    images_[kSkinMark] = CreateImageList(3, 3, std::wstring(), kResMark);
    LoadFlagAndColors(file, kPocketSkinSection);
    file.ReadFlag(kPocketSkinSection, L"Playlist", playlistFlag_);
    file.ReadColor(kPocketSkinSection, L"PlaylistBackColor", pocketColors_[kPlaylistBackColor]);
    std::wstring listText;
    // A parseable PlaylistTextColor is used; otherwise the text colour is derived from the
    // playlist background read just above, so those two reads must stay in this order.
    if (file.Read(kPocketSkinSection, L"PlaylistTextColor", listText) && ParseColor(listText) != -1)
        pocketColors_[kPlaylistTextColor] = static_cast<uint32_t>(ParseColor(listText));
    else
        pocketColors_[kPlaylistTextColor] =
            ReadableTextColor(pocketColors_[kPlaylistBackColor], pocketColors_[kPlaylistTextColor]);
    file.ReadColor(kPocketSkinSection, L"LyricsHighLightColor", pocketColors_[kLyricsHighLightColor]);
    LoadButtonImages(file, kPocketSkinSection, version);
    return true;
}

}  // namespace vl
