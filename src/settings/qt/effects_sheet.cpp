/*
 * Builds the effects property sheet: an equalizer page, three pages made from the rows of the
 * effect table that name them, and a presets page. Each page reads the engine in OnSetActive each
 * time it is shown, and each control writes straight back with a read-modify-write of one
 * parameter set, so the other fields stay as they were. Trackbar draws ticks at chosen values, and
 * DbScale and BandFrequencies paint labels lined up with the band sliders by reading those
 * sliders' geometry at paint time. ShowEffects keeps the context on its stack while the sheet
 * runs.
 */
#include "settings/qt/effects_sheet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/effects/effect.h"
#include "engine/effects/equalizer_bands.h"
#include "engine/player_engine.h"
#include "platform/qt/small_slider.h"
#include "platform/qt/wrapping_check_box.h"
#include "platform/screen_profile.h"
#include "settings/qt/dialog_conventions.h"
#include "settings/qt/presets_page.h"
#include "ui/string_table.h"

namespace vl {

namespace {

constexpr int kEqMax = 64;
// The band sliders' tick, their start position and the position Flat sets; DbScale labels it as
// the middle value.
constexpr int kBandTick = 31;
constexpr int kPreampTick = 33;  // preamp 31, the flat position

// Reverb and echo slider positions 0..6: delay 50 + 25 * position ms, rate 20 + 2 * position.
int DelayOf(int position) { return 50 + 25 * position; }
// Worked example: position 4 gives delay 150 ms and rate 28, and PositionOfDelay(150) and
// PositionOfDelay(160) both give 4 because integer division truncates.
int RateOf(int position) { return 20 + 2 * position; }
// A stored delay that fits no position shows at the nearest lower one (below 50: position 0).
int PositionOfDelay(int delay) { return (delay - 50) / 25; }

// A horizontal trackbar with tick marks at chosen values (a plain slider only knows an interval).
class Trackbar : public QSlider {
public:
    // The page step is a fifth of the range from 20 up, else 1: maximum 64 gives 12, maximum 6
    // gives 1.
    Trackbar(QWidget* parent, const QString& name, int maximum, std::vector<int> tics)
        : QSlider(Qt::Horizontal, parent), tics_(std::move(tics)) {
        setObjectName(name);
        setRange(0, maximum);
        setPageStep(maximum >= 20 ? maximum / 5 : 1);
        setMinimumHeight(DialogPixels(26));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QSlider::paintEvent(event);
        QStyleOptionSlider option;
        initStyleOption(&option);
        QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        int span = groove.width() - handle.width();
        int top = handle.bottom() + ScaleY(2);
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        for (int tic : tics_) {
            // The handle's centre travels over the groove width less one handle width, starting
            // half a handle in, so each tick sits under the handle's centre at that value; each
            // tick is 3 scaled pixels long and starts 2 below the handle.
            int x = groove.left() + handle.width() / 2 + QStyle::sliderPositionFromValue(minimum(), maximum(), tic, span);
            painter.drawLine(x, top, x, top + ScaleY(3));
        }
    }

private:
    std::vector<int> tics_;
};

// A band's frequency in kHz in few characters: "0.3", "1.7", "11".
QString ShortKhz(int hz) {
    // Below 9950 Hz one decimal is kept and ".0" removed: 300 gives "0.3", 3000 gives "3.0" and
    // then "3". From 9950 up the value is rounded to whole kHz: 9950 gives "10".
    if (hz < 9950) return QString::number(hz / 1000.0, 'f', 1).remove(QStringLiteral(".0"));
    return QString::number((hz + 500) / 1000);
}

// The largest font, at most the dialog's, in which every text fits width pixels.
QFont FittingFont(const QFont& base, const QStringList& texts, int width) {
    QFont font = base;
    // The size steps down from the base's pixel size and stops at the first size where all texts
    // fit. If none fits it ends at 7. A font sized in points (pixelSize -1) skips the loop and
    // comes back as it is.
    for (int size = base.pixelSize(); size > 6; --size) {
        font.setPixelSize(size);
        QFontMetrics metrics(font);
        bool fits = true;
        for (const QString& text : texts) fits = fits && metrics.horizontalAdvance(text) <= width;
        if (fits) break;
    }
    return font;
}

// Left of the bands: their dB at the top, middle and bottom steps, level with the thumbs.
class DbScale : public QWidget {
public:
    // Holds a reference to band 0 and reads its position at each paint, so it must live no longer
    // than that slider. The width fits "+20" plus a 3-pixel margin.
    DbScale(QWidget* parent, const SmallSlider& band) : QWidget(parent), band_(band) {
        setObjectName(QStringLiteral("DbScale"));
        setFont(DialogFont());
        setFixedWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("+20")) + ScaleX(3));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const int line = fontMetrics().height();
        // Step 63 is -20 dB; the unit stands under the top value.
        for (int step : {0, kBandTick, kEqMax - 1}) {
            const int db = static_cast<int>(std::lround(EqualizerStepToDb(step)));
            // Moves the thumb's centre from band coordinates into this widget's by the difference
            // of the two widgets' y in their shared parent. Only steps 0, kBandTick and 63 are
            // labelled, each with its dB rounded and a "+" only when positive.
            const int y = band_.y() - this->y() + band_.ThumbRect(step).center().y();
            const QString text = db > 0 ? QStringLiteral("+%1").arg(db) : QString::number(db);
            painter.drawText(QRect(0, y - line / 2, width() - ScaleX(3), line), Qt::AlignRight | Qt::AlignVCenter, text);
            // The unit is drawn one text line below the top value.
            if (step == 0)
                painter.drawText(QRect(0, y + line / 2, width() - ScaleX(3), line), Qt::AlignRight | Qt::AlignVCenter,
                                 QStringLiteral("dB"));
        }
    }

private:
    const SmallSlider& band_;
};

// Under the bands: each band's frequency (at 44.1 kHz), centred under its slider.
class BandFrequencies : public QWidget {
public:
    // The pointers are copied and the labels computed once, for a 44100 Hz rate; the widget is one
    // text line high.
    BandFrequencies(QWidget* parent, SmallSlider* const (&bands)[kEqualizerBands]) : QWidget(parent) {
        setObjectName(QStringLiteral("BandFrequencies"));
        setFont(DialogFont());
        for (int i = 0; i < kEqualizerBands; ++i) {
            bands_[i] = bands[i];
            texts_ << ShortKhz(EqualizerBandCentreHz(i, 44100));
        }
        setFixedHeight(QFontMetrics(font()).height());
    }

    QStringList Texts() const { return texts_; }

protected:
    void paintEvent(QPaintEvent*) override {
        // The distance between the first two band centres is used as the width of every label's
        // box, which takes even spacing. The font shrinks until every label fits that width less 3
        // pixels.
        const int pitch = bands_[1]->geometry().center().x() - bands_[0]->geometry().center().x();
        QPainter painter(this);
        painter.setFont(FittingFont(font(), texts_, pitch - ScaleX(3)));
        painter.setPen(palette().color(QPalette::WindowText));
        for (int i = 0; i < kEqualizerBands; ++i) {
            const int x = bands_[i]->geometry().center().x() - this->x();
            painter.drawText(QRect(x - pitch / 2, 0, pitch, height()), Qt::AlignCenter, texts_[i]);
        }
    }

private:
    SmallSlider* bands_[kEqualizerBands] = {};
    QStringList texts_;
};

// A wrapping box, so a long row label breaks over lines instead of widening the page.
QCheckBox* AddBox(PropertyPage& page, const QString& name, const char* text) {
    auto* box = new WrappingCheckBox(QString::fromUtf8(text), &page);
    box->setObjectName(name);
    page.Body()->addWidget(box);
    return box;
}

Trackbar* AddTrackbar(PropertyPage& page, const QString& name, int maximum, std::vector<int> tics) {
    auto* bar = new Trackbar(&page, name, maximum, std::move(tics));
    page.Body()->addWidget(bar);
    return bar;
}

// Values from from up to and including to: (0, 6, 1) gives 0 to 6. When from is greater than to
// the result is empty. step must be positive or the loop never ends.
std::vector<int> Steps(int from, int to, int step) {
    std::vector<int> values;
    for (int v = from; v <= to; v += step) values.push_back(v);
    return values;
}

// Reads one effect, lets change alter it and writes it back.
template <class Change>
void UpdateEffect(PlayerEngine& engine, int kind, Change change) {
    // Reading first keeps every field that change does not touch at its current engine value.
    EffectParams params;
    engine.GetEffect(kind, params);
    change(params);
    engine.SetEffect(kind, params);
}

// ---------------------------------------------------------------- Equalizer

class EqualizerPage : public PropertyPage {
public:
    explicit EqualizerPage(EffectsSheetContext& context)
        : PropertyPage(158, QStringLiteral("Equalizer")), context_(context) {
        auto* top = new QHBoxLayout();
        enable_ = new QCheckBox(QStringLiteral("Equalizer"), this);
        enable_->setObjectName(QStringLiteral("equalizerEnabled"));
        top->addWidget(enable_);
        top->addStretch();
        auto* flat = new QPushButton(QStringLiteral("Flat"), this);
        flat->setObjectName(QStringLiteral("flat"));
        flat->setAutoDefault(false);
        top->addWidget(flat);
        Body()->addLayout(top);

        auto* bands = new QHBoxLayout();
        // A desktop dialog has room between the bands for their frequencies at a readable size.
        if (DesktopDialogs()) {
            bands->setSpacing(ScaleX(14));
            bands->setContentsMargins(ScaleX(8), 0, ScaleX(8), 0);
        }
        for (int i = 0; i < kEqualizerBands; ++i) {
            // Each band runs from 0 to kEqMax with its tick at kBandTick. Every vScroll rewrites
            // the whole equalizer through ApplySliders.
            bands_[i] = new SmallSlider(this, GetScreenProfile().dpiX);
            bands_[i]->setObjectName(QStringLiteral("equalizerBand%1").arg(i));
            bands_[i]->setFixedWidth(ScaleX(16));
            bands_[i]->setFocusPolicy(Qt::StrongFocus);
            bands_[i]->SetRange(0, kEqMax);
            bands_[i]->SetTic(kBandTick);
            bands_[i]->SetPos(false, kBandTick);
            bands->addWidget(bands_[i]);
            connect(bands_[i], &SmallSlider::vScroll, this, &EqualizerPage::ApplySliders);
        }
        // The scale and the frequencies share the grid of the bands.
        auto* grid = new QGridLayout();
        grid->setSpacing(0);
        // The scale takes its y positions from band 0 alone.
        grid->addWidget(new DbScale(this, *bands_[0]), 0, 0);
        grid->addLayout(bands, 0, 1);
        grid->addWidget(new BandFrequencies(this, bands_), 1, 1);
        auto* khz = new QLabel(QStringLiteral("kHz"), this);
        // The unit label shrinks to fit 20 scaled pixels under the scale column.
        khz->setFont(FittingFont(DialogFont(), {khz->text()}, ScaleX(20)));
        grid->addWidget(khz, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
        // The band row takes any extra height, and the grid takes the body's extra height.
        grid->setRowStretch(0, 1);
        Body()->addLayout(grid, 1);

        auto* preampRow = new QHBoxLayout();
        preampRow->addWidget(new QLabel(QStringLiteral("Preamp"), this));
        preamp_ = new Trackbar(this, QStringLiteral("preamp"), kEqMax, {kPreampTick});
        preampRow->addWidget(preamp_, 1);
        Body()->addLayout(preampRow);

        connect(preamp_, &QSlider::valueChanged, this, &EqualizerPage::ApplySliders);
        // A click writes only the enable flag and leaves the bands and preamp as the engine has
        // them.
        connect(enable_, &QCheckBox::clicked, this, [this](bool on) {
            EqualizerParams params;
            context_.engine->GetEqualizer(params);
            params.enable = on ? 1 : 0;
            context_.engine->SetEqualizer(params);
        });
        connect(flat, &QPushButton::clicked, this, &EqualizerPage::Flat);
    }

    // Runs at every showing, so changes made on other pages, such as a loaded preset, appear. The
    // preamp is blocked so that setting its value does not write back; a stored preamp of 31 shows
    // at 33, on the tick.
    void OnSetActive() override {
        EqualizerParams params;
        context_.engine->GetEqualizer(params);
        enable_->setChecked(params.enable != 0);
        QSignalBlocker quiet(preamp_);
        preamp_->setValue(kEqMax - params.preamp);
        for (int i = 0; i < 10; ++i) bands_[i]->SetPos(true, params.band[i]);
    }

private:
    // The preamp is stored inverted: a slider value of v writes kEqMax - v, so the tick at 33
    // writes 31.
    void ApplySliders() {
        EqualizerParams params;
        context_.engine->GetEqualizer(params);  // keeps the enable flag
        params.preamp = kEqMax - preamp_->value();
        for (int i = 0; i < 10; ++i) params.band[i] = bands_[i]->GetPos();
        context_.engine->SetEqualizer(params);
    }

    // Flat positions first, then one slider notification applies them all.
    void Flat() {
        {
            QSignalBlocker quiet(preamp_);
            preamp_->setValue(kPreampTick);
        }
        for (SmallSlider* band : bands_) band->SetPos(true, kBandTick);
        // Queued, so ApplySliders runs from the event loop after every band and the preamp hold
        // their flat positions, and it writes them in one SetEqualizer call.
        QMetaObject::invokeMethod(this, &EqualizerPage::ApplySliders, Qt::QueuedConnection);
    }

    EffectsSheetContext& context_;
    QCheckBox* enable_;
    SmallSlider* bands_[kEqualizerBands];
    Trackbar* preamp_;
};

// ---------------------------------------------------------------- Surround, Reverb, BassBoost

int PositionOf(const EffectDescriptor& row, const EffectParams& p) {
    // Delay rows show the position their delay falls on; other rows show their rate as the
    // position.
    return row.slider == EffectSlider::kDelayPosition ? PositionOfDelay(p.delay) : p.rate;
}

// Delay rows write both fields: position 2 gives delay 100 and rate 24. Other rows write only the
// rate.
void FromPosition(const EffectDescriptor& row, int position, EffectParams& p) {
    if (row.slider == EffectSlider::kDelayPosition) {
        p.delay = DelayOf(position);
        p.rate = RateOf(position);
    } else {
        p.rate = position;
    }
}

// One effect of a page: its box (enable; a label for an effect without a switch) and its slider.
struct EffectControl {
    // Points into the effect table, which outlives the page.
    const EffectDescriptor* row;
    QCheckBox* box;  // null without a switch
    Trackbar* slider;
};

// A page of the effects the table puts on it: a box click writes its enable flag, any slider
// movement writes every effect's slider value.
class EffectsPage : public PropertyPage {
public:
    // Controls follow the table's order for the rows of this page; the stretch keeps them at the
    // top.
    EffectsPage(EffectsSheetContext& context, int dialogId, const char* title, EffectPage page)
        : PropertyPage(dialogId, QString::fromUtf8(title)), context_(context) {
        for (const EffectDescriptor* row : kEffects)
            if (row->page == page) AddEffect(*row);
        Body()->addStretch();
    }

    // setChecked does not emit clicked, so refreshing the box writes nothing. The blocked slider
    // likewise does not trigger a write.
    void OnSetActive() override {
        for (EffectControl& c : effects_) {
            EffectParams params;
            context_.engine->GetEffect(c.row->kind, params);
            if (c.box) c.box->setChecked(params.enable != 0);
            QSignalBlocker quiet(c.slider);
            c.slider->setValue(PositionOf(*c.row, params));
        }
    }

private:
    void AddEffect(const EffectDescriptor& row) {
        QCheckBox* box = nullptr;
        // A row with a nonzero enableValue gets a check box; the kind is captured by value for the
        // click handler.
        if (row.enableValue) {
            box = AddBox(*this, RowControlName(row.name, "Enabled"), row.label);
            const int kind = row.kind;
            connect(box, &QCheckBox::clicked, this, [this, kind](bool on) {
                UpdateEffect(*context_.engine, kind, [on](EffectParams& p) { p.enable = on ? 1 : 0; });
            });
        } else {
            Body()->addWidget(new QLabel(QString::fromUtf8(row.label), this));
        }
        Trackbar* slider = AddTrackbar(*this, RowControlName(row.name, "Slider"), row.sliderMax,
                                       Steps(row.tickFrom, row.tickTo, row.tickStep));
        effects_.push_back(EffectControl{&row, box, slider});
        // A move of any slider writes the value of every slider on this page, each to its own
        // effect. The vector is read when the signal fires, after construction has finished adding
        // rows.
        connect(slider, &QSlider::valueChanged, this, [this] {
            for (const EffectControl& e : effects_)
                UpdateEffect(*context_.engine, e.row->kind,
                             [&e](EffectParams& p) { FromPosition(*e.row, e.slider->value(), p); });
        });
    }

    EffectsSheetContext& context_;
    std::vector<EffectControl> effects_;
};

}  // namespace

// Dialog id 0, a desktop minimum size of 560 x 420, and pages in tab order. Every page keeps a
// reference to context.
PropertySheet* CreateEffectsSheet(EffectsSheetContext& context, QWidget* owner) {
    auto* sheet = new PropertySheet(0, owner);
    sheet->setObjectName(QStringLiteral("Effects"));
    SetDesktopSize(*sheet, QSize(560, 420));
    sheet->setWindowTitle(QString::fromWCharArray(GetString(9)));
    sheet->AddPage(new EqualizerPage(context));
    sheet->AddPage(new EffectsPage(context, 165, "Surround", EffectPage::kSurround));
    sheet->AddPage(new EffectsPage(context, 153, "Reverb", EffectPage::kReverb));
    sheet->AddPage(new EffectsPage(context, 167, "BassBoost", EffectPage::kBassBoost));
    sheet->AddPage(CreatePresetsPage(context));
    return sheet;
}

// The context lives on this stack and the sheet is deleted on return, so the context outlives it.
void ShowEffects(QWidget* owner, PlayerEngine& engine) {
    EffectsSheetContext context;
    context.engine = &engine;
    std::unique_ptr<PropertySheet> sheet(CreateEffectsSheet(context, owner));
    sheet->exec();
}

}  // namespace vl
