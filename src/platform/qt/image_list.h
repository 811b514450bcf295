#pragma once
// A strip of equal cells drawn with one colour keyed out (magenta), like the image lists
// the skins and list views use.
#include <QImage>
#include <QPixmap>

class QPainter;

namespace vl {

constexpr QRgb kMaskColor = 0xFFFF00FF;  // magenta: transparent in every strip

// Built-in bitmap resources.
enum SkinResource {
    kResBackground = 102,
    kResProgramIcon = 103,
    kResPlaylistEntry = 130,
    kResPlaylistCurrent = 132,
    kResVolumeSlider = 144,
    kResVolumeTrack = 146,
    kResButtonPush = 148,
    kResButtonNormal = 150,
    kResNumber = 157,
    kResStatus = 159,
    kResButton = 160,
    kResPlayOption = 161,
    kResProgramIconSmall = 162,
    kResSliderThumb = 163,
    kResMark = 173
};

// The built-in bitmaps are drawn at 1, 2 and 3 device pixels per 96-dpi pixel; the one
// nearest to `scale` (device pixels per 96-dpi pixel the picture is shown at).
int NearestBitmapScale(double scale);

// A resource bitmap by number, drawn at `scale` (":/bitmaps/N", "N@2x", "N@3x"; a scale
// outside 1..3 takes the nearest drawn one), with that scale as its device pixel ratio; a
// null image when there is none.
QImage LoadResourceBitmap(int id, int scale = 1);

// `image` with the pixels of the mask colour made transparent (ARGB32).
QImage KeyedOut(const QImage& image, QRgb mask = kMaskColor);

// Cell `index` of the built-in strip `id` (square cells of `cell` pixels at 96 dpi) to show at
// `size` layout pixels on a screen of `ratio` device pixels per layout pixel: cut from the
// drawing nearest to that scale, magenta transparent, scaled smoothly to the device pixels.
// Null when the strip does not hold the cell.
QPixmap ResourceCellPixmap(int id, int cell, int index, int size, double ratio);

class ImageList {
public:
    // Cells of cellWidth x cellHeight layout pixels, held at `ratio` device pixels per layout
    // pixel (the screen's device pixel ratio) so they stay sharp on a dense screen.
    ImageList(int cellWidth, int cellHeight, double ratio = 1.0);

    // Adds the cells of `strip` cut from the left (cells that do not fit whole are dropped);
    // the strip's cells are DeviceCellWidth() x DeviceCellHeight() pixels; pixels of the mask
    // colour become transparent. False when nothing was added.
    bool AddMasked(const QImage& strip, QRgb mask = kMaskColor);

    int GetImageCount() const { return count_; }
    int CellWidth() const { return cellWidth_; }
    int CellHeight() const { return cellHeight_; }
    int DeviceCellWidth() const { return deviceWidth_; }
    int DeviceCellHeight() const { return deviceHeight_; }

    // Draws cell `index` with its top-left at (x, y); nothing for an index it does not hold.
    void Draw(QPainter& painter, int index, int x, int y) const;
    // Cell `index` as an image of device pixels with the list's ratio (null for an index it
    // does not hold).
    QImage Cell(int index) const;

private:
    int cellWidth_;
    int cellHeight_;
    double ratio_;
    int deviceWidth_;
    int deviceHeight_;
    int count_ = 0;
    QImage cells_;  // all cells side by side, premultiplied ARGB, device pixels
};

}  // namespace vl
