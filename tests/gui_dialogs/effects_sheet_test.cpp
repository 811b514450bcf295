// The effects sheet driven through its widgets: every slider and box reaches the engine at once,
// the pages show the engine's values, and presets go to files and back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <memory>
#include <string>

#include "engine/player_engine.h"
#include "gui/window_fixture.h"
#include "gui_dialogs/dialog_driver.h"
#include "platform/files.h"
#include "platform/qt/small_slider.h"
#include "settings/qt/dialog_conventions.h"
#include "settings/qt/effects_sheet.h"
#include "support/gui_fixture.h"
#include "ui/commands.h"

namespace vl::test {
namespace {

// The order matters: these values are passed straight to SetCurrentPage and Page as page indices,
// and the sheet has five pages.
enum Page { kEqualizer, kSurround, kReverb, kBassBoost, kPresets };

// Owns a bare engine and a context pointing at it; SetUp runs the base fixture first, then wires
// the context.
class EffectsSheetTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        context.engine = &engine;
    }
    // Can be called more than once: reset destroys the previous sheet, and the new one reads the
    // engine's current values.
    void Open() {
        sheet.reset(CreateEffectsSheet(context, nullptr));
        sheet->show();
    }
    QWidget* Show(Page page) {
        sheet->SetCurrentPage(page);
        return sheet->Page(page);
    }
    // Finds a control on a page by its object name; if it is missing, a failure is recorded and
    // null is returned.
    template <class T>
    T* Control(Page page, const char* name) {
        T* control = sheet->Page(page)->findChild<T*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void Click(Page page, const char* name) { QTest::mouseClick(Control<QPushButton>(page, name), Qt::LeftButton); }
    EqualizerParams Equalizer() {
        EqualizerParams eq;
        engine.GetEqualizer(eq);
        return eq;
    }
    EffectParams Effect(int kind) {
        EffectParams params;
        engine.GetEffect(kind, params);
        return params;
    }
    // home comes from the base fixture; presets are stored as <home>/Presets/<name>.EQF.
    std::wstring PresetPath(const std::string& name) { return WidePath(home + "/Presets/" + name + ".EQF"); }

    PlayerEngine engine;
    EffectsSheetContext context;
    std::unique_ptr<PropertySheet> sheet;
};

TEST_F(EffectsSheetTest, EqualizerSlidersBoxAndFlatGoStraightToTheEngine) {
    EqualizerParams eq = DefaultEqualizer();
    eq.enable = 1;
    eq.preamp = 10;
    for (int i = 0; i < 10; ++i) eq.band[i] = i * 5;
    engine.SetEqualizer(eq);
    Open();
    Show(kEqualizer);
    EXPECT_TRUE(Control<QCheckBox>(kEqualizer, "equalizerEnabled")->isChecked());
    // The preamp slider runs inverted: engine preamp 10 shows as 64 - 10 = 54. Band sliders show
    // the engine value as is.
    EXPECT_EQ(Control<QSlider>(kEqualizer, "preamp")->value(), 54);
    EXPECT_EQ(Control<SmallSlider>(kEqualizer, "equalizerBand9")->GetPos(), 45);

    // Band 0 to its bottom, the preamp to both ends: each reaches the engine as it moves.
    QTest::keyClick(Control<SmallSlider>(kEqualizer, "equalizerBand0"), Qt::Key_End);
    // End takes band 0 to 64, its top value; band 9 keeps the 45 set above.
    EXPECT_EQ(Equalizer().band[0], 64);
    EXPECT_EQ(Equalizer().band[9], 45);
    auto* preamp = Control<QSlider>(kEqualizer, "preamp");
    // Because of the inversion, End gives engine preamp 0 and Home gives 64.
    QTest::keyClick(preamp, Qt::Key_End);
    EXPECT_EQ(Equalizer().preamp, 0);
    QTest::keyClick(preamp, Qt::Key_Home);
    EXPECT_EQ(Equalizer().preamp, 64);
    EXPECT_EQ(Equalizer().enable, 1);

    // Flat: preamp and bands 31, the enable flag kept.
    Click(kEqualizer, "flat");
    // Lets any queued work from the click finish before the engine is read.
    QCoreApplication::processEvents();
    EqualizerParams flat = Equalizer();
    EXPECT_EQ(flat.enable, 1);
    EXPECT_EQ(flat.preamp, 31);
    for (int band : flat.band) EXPECT_EQ(band, 31);
    // 64 - 31 = 33 on the inverted preamp slider.
    EXPECT_EQ(preamp->value(), 33);

    // Unticking changes only the enable flag; the flat preamp stays at 31.
    Tick(Control<QCheckBox>(kEqualizer, "equalizerEnabled"));
    EXPECT_EQ(Equalizer().enable, 0);
    EXPECT_EQ(Equalizer().preamp, 31);
}

// Reverb and echo show their delay as the nearest lower step and move by the table.
TEST_F(EffectsSheetTest, ReverbPositionsRewriteBothEffects) {
    struct Row {
        int delay, position;
    };
    // 40 lies below the first step and still shows 0; 124 lies just under the step that 125
    // reaches (the echo below shows 3 for 125), so it shows 2.
    const Row rows[] = {{40, 0}, {100, 2}, {124, 2}, {200, 6}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.delay);
        // EffectParams fields go in the order enable, delay, rate.
        engine.SetEffect(kEffectReverb, EffectParams{1, row.delay, 20});
        // A fresh sheet is opened for each row, so the slider reads the delay just set.
        Open();
        Show(kReverb);
        EXPECT_EQ(Control<QSlider>(kReverb, "reverbSlider")->value(), row.position);
    }
    engine.SetEffect(kEffectEcho, EffectParams{1, 125, 99});
    // The sheet is switched to another page first so that showing the reverb page again counts as
    // a new showing.
    Show(kBassBoost);
    Show(kReverb);  // shown again: read again
    EXPECT_EQ(Control<QSlider>(kReverb, "echoSlider")->value(), 3);
    QTest::keyClick(Control<QSlider>(kReverb, "reverbSlider"), Qt::Key_Home);
    // Position 0 writes delay 50, and the rate of 20 stays as it was.
    EXPECT_EQ(Effect(kEffectReverb).delay, 50);
    EXPECT_EQ(Effect(kEffectReverb).rate, 20);
    QTest::keyClick(Control<QSlider>(kReverb, "reverbSlider"), Qt::Key_End);
    // Moving the reverb slider rewrites both effects: reverb gets delay 200 and rate 32, while
    // echo keeps delay 125.
    EffectParams reverb = Effect(kEffectReverb), echo = Effect(kEffectEcho);
    EXPECT_EQ(reverb.delay, 200);
    EXPECT_EQ(reverb.rate, 32);
    EXPECT_EQ(reverb.enable, 1);
    EXPECT_EQ(echo.delay, 125);
    EXPECT_EQ(echo.rate, 26);  // from the echo slider's position, not the stored 99
    // Unticking echo leaves reverb enabled.
    Tick(Control<QCheckBox>(kReverb, "echoEnabled"));
    EXPECT_EQ(Effect(kEffectEcho).enable, 0);
    EXPECT_EQ(Effect(kEffectReverb).enable, 1);
}

TEST_F(EffectsSheetTest, SurroundAndBassBoostAndCloseWithoutDoneKeepsWhatWasHeard) {
    Open();
    Show(kSurround);
    // Ticking surround turns on only surround; the 3D chorus stays off until its own box is
    // ticked.
    Tick(Control<QCheckBox>(kSurround, "surroundEnabled"));
    EXPECT_EQ(Effect(kEffectSurround).enable, 1);
    EXPECT_EQ(Effect(kEffectChorus3D).enable, 0);
    QTest::keyClick(Control<QSlider>(kSurround, "chorusSlider"), Qt::Key_PageUp);
    // The chorus rate written to the engine is the slider's position itself.
    EXPECT_EQ(Effect(kEffectChorus3D).rate, Control<QSlider>(kSurround, "chorusSlider")->value());
    EXPECT_GT(Effect(kEffectChorus3D).rate, 0);
    Show(kBassBoost);
    QTest::keyClick(Control<QSlider>(kBassBoost, "bassSlider"), Qt::Key_End);
    EXPECT_EQ(engine.GetBassBoost(), 20);
    // Every change was live: Escape closes the sheet and changes nothing back.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(engine.GetBassBoost(), 20);
    EXPECT_EQ(Effect(kEffectSurround).enable, 1);
}

// Saved under a name, changed, loaded again: the engine and the first page show the preset;
// saving it once more over the same row gives the same bytes.
TEST_F(EffectsSheetTest, PresetSavesLoadsAndRoundTripsByteForByte) {
    EqualizerParams eq = DefaultEqualizer();
    eq.enable = 1;
    eq.band[3] = 40;
    engine.SetEqualizer(eq);
    engine.SetEffect(kEffectReverb, EffectParams{1, 150, 28});
    engine.SetBassBoost(6);
    Open();
    Show(kPresets);
    auto* list = Control<QListWidget>(kPresets, "presets");
    // With no preset saved and none selected, Delete starts out disabled.
    EXPECT_FALSE(Control<QPushButton>(kPresets, "delete")->isEnabled());
    {
        // The driver is made before the Save click so it is waiting when the modal dialog "142"
        // opens; leaving the block ends it before the next dialog.
        DialogDriver driver("142", [](QDialog& d) {
            // Every section box starts ticked.
            for (const char* box : {"equalizerEnabled", "surroundEnabled", "chorusEnabled", "reverbEnabled", "echoEnabled", "bassEnabled"})
                EXPECT_TRUE(d.findChild<QCheckBox*>(box)->isChecked()) << box;
            QTest::keyClicks(d.findChild<QLineEdit*>("presetName"), "Warm");
            Tick(d.findChild<QCheckBox*>("surroundEnabled"));  // no surround section
            QTest::mouseClick(d.findChild<QPushButton*>("done"), Qt::LeftButton);
        });
        Click(kPresets, "save");
    }
    std::string saved;
    ASSERT_TRUE(ReadFileBytes(PresetPath("Warm"), saved));
    EXPECT_EQ(saved.find("[Versolune Surround]"), std::string::npos);
    // Band 3 carries the 40 set above; the other values are the default 31, written one per line
    // under the section header.
    EXPECT_NE(saved.find("[Versolune Equalizer]\nEnable=1\nPreamp=31\n0=31\n1=31\n2=31\n3=40\n"), std::string::npos);
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->isSelected());
    EXPECT_TRUE(Control<QPushButton>(kPresets, "delete")->isEnabled());

    // The engine is reset so that loading the preset can be seen to restore each value.
    engine.SetEqualizer(DefaultEqualizer());
    engine.SetEffect(kEffectReverb, EffectParams{});
    engine.SetBassBoost(0);
    QTest::keyClick(list, Qt::Key_Return);  // loads; the sheet stays open
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(Equalizer().band[3], 40);
    EXPECT_EQ(Effect(kEffectReverb).delay, 150);
    EXPECT_EQ(engine.GetBassBoost(), 6);
    Show(kEqualizer);
    EXPECT_EQ(Control<SmallSlider>(kEqualizer, "equalizerBand3")->GetPos(), 40);
    EXPECT_TRUE(Control<QCheckBox>(kEqualizer, "equalizerEnabled")->isChecked());

    Show(kPresets);
    {
        // The name field starts with the selected row's name. Surround is unticked again so the
        // output matches the first save.
        DialogDriver driver("142", [](QDialog& d) {
            EXPECT_EQ(d.findChild<QLineEdit*>("presetName")->text(), "Warm");  // the selected row's name
            Tick(d.findChild<QCheckBox*>("surroundEnabled"));
            QTest::mouseClick(d.findChild<QPushButton*>("done"), Qt::LeftButton);
        });
        Click(kPresets, "save");
    }
    std::string again;
    ASSERT_TRUE(ReadFileBytes(PresetPath("Warm"), again));
    // Saving over the same name writes identical bytes and adds no second row.
    EXPECT_EQ(again, saved);
    EXPECT_EQ(list->count(), 1);

    // Delete on the list removes both the file and its row.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_FALSE(FileExists(PresetPath("Warm")));
    EXPECT_EQ(list->count(), 0);
}

// A name with a forbidden character keeps the dialog open with the name selected; Cancel
// writes nothing.
TEST_F(EffectsSheetTest, SaveRefusesSlashedNamesAndCancelWritesNothing) {
    Open();
    Show(kPresets);
    bool stayed = false;
    {
        // stayed is captured inside the handler because the dialog's state can only be read before
        // Cancel closes it.
        DialogDriver driver("142", [&stayed](QDialog& d) {
            auto* name = d.findChild<QLineEdit*>("presetName");
            QTest::keyClicks(name, "../x");
            QTest::mouseClick(d.findChild<QPushButton*>("done"), Qt::LeftButton);
            stayed = d.isVisible() && name->selectedText() == "../x";
            QTest::mouseClick(d.findChild<QPushButton*>("cancel"), Qt::LeftButton);
        });
        Click(kPresets, "save");
    }
    EXPECT_TRUE(stayed);
    // Neither the refused name nor Cancel leaves any file in Presets.
    EXPECT_TRUE(ListDirectory(WidePath(home + "/Presets")).empty());
    EXPECT_EQ(Control<QListWidget>(kPresets, "presets")->count(), 0);
}

// The window's Effects command runs the sheet on the window's own engine.
TEST_F(WindowTest, EffectsCommandOpensTheSheetOnTheWindowsEngine) {
    // Dialog "Effects" is the sheet itself, reached as a QDialog and cast back to PropertySheet.
    DialogDriver driver("Effects", [](QDialog& d) {
        auto* sheet = static_cast<PropertySheet*>(&d);
        EXPECT_EQ(sheet->PageCount(), 5);
        sheet->SetCurrentPage(kBassBoost);
        QTest::keyClick(sheet->Page(kBassBoost)->findChild<QSlider*>("bassSlider"), Qt::Key_End);
        QTest::mouseClick(d.findChild<QPushButton*>("done"), Qt::LeftButton);
    });
    window->OnCommand(IDM_EFFECTS);
    // The change made in the sheet lands on the window's own engine.
    EXPECT_EQ(engine->GetBassBoost(), 20);
}

}  // namespace
}  // namespace vl::test
