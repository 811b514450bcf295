#pragma once
// The Presets page of the effects sheet (140) and its "Save Presets" dialog (142). Loading
// pushes a preset file into the engine; saving writes the engine's current values of the
// chosen effects to a file named by the user. Object names: list "presets", "load", "save",
// "delete"; in the dialog the name edit "presetName", the boxes "equalizerEnabled" and each
// effect's after its name in the effect table ("surroundEnabled", ...), Done "done" and Cancel
// "cancel".
#include <vector>

#include "settings/presets.h"
#include "settings/qt/dialog_conventions.h"

class QCheckBox;
class QLineEdit;

namespace vl {

PropertyPage* CreatePresetsPage(EffectsSheetContext& context);

// Shows context.presetName and the context's six flags; Done with a name free of the forbidden
// characters stores the boxes into the flags and the name into context.presetName.
class SavePresetsDialog : public DeviceDialog {
    Q_OBJECT
public:
    SavePresetsDialog(EffectsSheetContext& context, QWidget* owner);

    void accept() override;

private:
    EffectsSheetContext& context_;
    QLineEdit* name_;
    std::vector<QCheckBox*> boxes_;  // the equalizer's, then the effects'
};

}  // namespace vl
