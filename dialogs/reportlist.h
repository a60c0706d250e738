#pragma once

// What the registration dialogs' lists share: a read-only report list with
// grid lines, whole-row selection and fixed column captions; the two fonts
// of the dialogs; and the column widths kept in section "Window".

#include <QAbstractTableModel>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class IniDocument;
class QTableView;

// The rows of a dialog's list, read from the dialog's own data through
// `cell`. A row whose column 0 answers a check state shows a box; a press on
// the box calls `toggle`, which decides.
class ReportListModel : public QAbstractTableModel {
public:
    ReportListModel(const QStringList& headers, QObject* parent = nullptr);

    std::function<int()> rows;
    std::function<QVariant(int row, int column, int role)> cell;
    std::function<bool(int row)> toggle;
    // Columns whose caption and cells are centred.
    QList<int> centred;

    // Every cell may have changed.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList headers_;
};

// The check state of a box state: -1 no box, 0 empty, 1 ticked.
QVariant BoxState(int state);

// The dialogs' window font ("MS UI Gothic") and fixed-width font ("ＭＳ ゴシック"),
// both 12 pixels high.
QFont DialogFont();
QFont DialogFixedFont();

// A report list over `model`: grid lines, one selected row, no column clicks,
// no editing, the selection kept visible when the list loses the focus.
QTableView* CreateReportList(QAbstractItemModel* model, const QString& accessibleName);

// Reads the widths of a list's columns from section "Window": keys prefix +
// column number, `defaults` when missing. Column 0 is held between
// firstMinimum and firstMaximum, and never narrower than its box and
// caption need; a width of 0 hides a column until the user widens it.
void ReadColumnWidths(const IniDocument& settings, const QString& prefix, QTableView* list,
                      const QList<int>& defaults, int firstMinimum, int firstMaximum);
// Writes them back.
void WriteColumnWidths(IniDocument& settings, const QString& prefix, const QTableView* list);
