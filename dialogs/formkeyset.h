#pragma once

// The automatic key marking dialog ("自動キー指定"): group marks set from a
// key cut out of the path, the size, a time or the current name of each
// work entry.

#include "engine/worklist/keymarking.h"

#include <QDialog>

#include <array>

class CaptionTableModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class WorkListState;

class TFormKeySet : public QDialog {
    Q_OBJECT
public:
    static constexpr int TabCount = 6;

    // sampleRow: the entry shown in the samples (the first selected one; 0
    // when none is selected). sortedColumn: the work list's column that
    // carries the sort mark (-1 none); its tab is chosen at opening.
    TFormKeySet(QWidget* owner, WorkListState& work, int sampleRow, int sortedColumn);

    // The work list's column that carries a sort mark, -1 when none does.
    static int sortedColumnOf(const CaptionTableModel& model);

    // The key the controls choose now.
    KeyChoice choice() const;

    struct Tab {
        QLineEdit* sample = nullptr;
        QSpinBox* start = nullptr;
        QSpinBox* length = nullptr;
        std::array<QRadioButton*, 3> modes{};
        QString text;
    };
    std::array<Tab, TabCount> tabs;
    QTabWidget* PageControl;
    QCheckBox* CheckBoxAdd;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

private:
    void ShowKeyPartSample(int tab);
    void modeChanged(int tab);
    void ButtonOkClick();

    WorkListState& work_;
};
