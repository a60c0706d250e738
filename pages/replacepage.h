#pragma once

// The Replace page (" 置  換 ", page 2 of the main window): a search text
// and a replacement with their input histories, where in the name they
// apply (name, extension, both), case, OR condition, search position, skip
// and count; a preview of the selected entry's new name; the replace step
// over every checked entry. The replace converter does the work.

#include "pages/conversionpage.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class ReplaceConverter;
struct ComboHistory;
struct WindowSettings;

class ReplacePage : public ConversionPage {
    Q_OBJECT
public:
    // search and replacement: the two input histories (section "ReplaceC"),
    // kept in step and owned by the window's settings.
    ReplacePage(ConversionPageHost& host, ReplaceConverter& converter, ComboHistory& search,
                ComboHistory& replacement, QWidget* parent = nullptr);

    // The histories were read: the combo boxes show them.
    void showHistories();
    // The page's Window keys (`RepClm0` to `RepClm3`).
    void applyWindowSettings(const WindowSettings& window);
    void collectWindowSettings(WindowSettings& window) const;

    // --- the page's controls ----------------------------------------------------
    QWidget* PanelRep = nullptr;
    QRadioButton* RadioButtonRepF = nullptr;
    QRadioButton* RadioButtonRepE = nullptr;
    QRadioButton* RadioButtonRepB = nullptr;
    QCheckBox* CheckBoxRepUL = nullptr;
    QCheckBox* CheckBoxRepOR = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* ComboBoxRep1 = nullptr;
    QLineEdit* EditRep1 = nullptr;
    QLabel* Label8 = nullptr;
    QComboBox* ComboBoxRep2 = nullptr;
    QLineEdit* EditRep2 = nullptr;
    QLabel* Label10 = nullptr;
    QComboBox* ComboBoxRepLR = nullptr;
    QLabel* Label5 = nullptr;
    QSpinBox* UpDownRepSkip = nullptr;
    QLabel* Label4 = nullptr;
    QSpinBox* UpDownRepCnv = nullptr;
    QLineEdit* EditRepSample = nullptr;
    QPushButton* ButtonRep = nullptr;

    // --- handlers ---------------------------------------------------------------
    // The button is enabled exactly with a selected work entry and a search text.
    void EditRep1Change();
    void inputChange(QObject* sender) override;
    // "左端のみ" and "右端のみ" grey the skip and count; the others enable them.
    void ComboBoxRepLRChange();
    // A search text chosen from its history: the replacement at the same
    // place comes with it and the pair moves to the top of both histories.
    void ComboBoxRep1Select(int index);
    void ComboBoxRep2Select(int index);
    StepKind stepKind() const override { return StepReplace; }
    ConvertStep toStep() const override;
    // Shows a replace step: search, replacement, RepOptions.
    void showStep(const ConvertStep& step, StepOrigin origin) override;
    // The step the controls set, also with an empty search text.
    ConvertStep pageStep() const;

protected:
    bool preview() override;
    bool apply() override;

private:
    void buildControls();

    ReplaceConverter& converter_;
    ComboHistory& searchHistory_;
    ComboHistory& replacementHistory_;
};
