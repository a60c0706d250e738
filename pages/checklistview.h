#pragma once

// The report lists of the Rename page and the date and attribute page: one
// row per record of an engine list, row selection with several rows, grid
// lines, read-only. Column 0 shows the record's state image (its tick box)
// and status image, column 1 its kind image, as in the work list.

#include "engine/worklist/rowselection.h"

#include <QList>
#include <QTableView>

class QHBoxLayout;

class CheckListView : public QTableView {
    Q_OBJECT
public:
    explicit CheckListView(QAbstractItemModel* model, QWidget* parent = nullptr);

    // The selection as ranges of rows.
    QList<WorkRowRange> selectedRanges() const;
    // Selects exactly `row`, makes it the focused row and shows it.
    void selectOnly(int row);
    // Widens a shown column (a hidden one, width 0, stays hidden) so that
    // `sample` fits in its cells and its caption in its header.
    void fitColumnTo(int column, const QString& sample);

signals:
    // A single press of the left button on a row's state image (the second
    // press of a double click is not one).
    void stateImagePressed(int row);
    // A double click on a row's status image.
    void statusImageDoubleClicked(int row);
    // A double click anywhere else on a cell.
    void cellDoubleClicked(int row, int column);
    // Every key press before the list handles it; setting key to 0 swallows it.
    void keyDown(int& key, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The two rows of controls of a page that shows a list over a panel.
struct PanelRows {
    QWidget* panel = nullptr;
    QHBoxLayout* top = nullptr;
    QHBoxLayout* bottom = nullptr;
};

// Lays `list` out over a new panel of two rows (61 pixels high) that fill
// `page` together; the list takes what the panel leaves.
PanelRows LayOutListOverPanel(QWidget* page, CheckListView* list);
