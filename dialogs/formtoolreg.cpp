#include "dialogs/formtoolreg.h"

#include "engine/text/inidocument.h"
#include "engine/text/storedtext.h"
#include "widgets/celleditor.h"
#include "widgets/filedialogs.h"
#include "widgets/focusroutines.h"
#include "widgets/rowdrag.h"
#include "widgets/rowtableview.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

const QString WindowSection = QStringLiteral("Window");
constexpr std::array<int, TFormToolReg::ColumnCount> DefaultWidths{21, 100, 246, 100, 28, 20, 20, 20};
constexpr int TickColumnMinimum = 19;
constexpr int TickColumnMaximum = 25;

bool isSwitchColumn(int column) {
    return column == TFormToolReg::ColumnVisible || column >= TFormToolReg::ColumnClipboard;
}

QFont uiFont() {
    QFont font(QStringLiteral("MS UI Gothic"));
    font.setPixelSize(12);
    return font;
}

// "ＭＳ ゴシック": the fixed-pitch font of paths and parameters.
QFont fixedPitchFont() {
    QFont font(QStringLiteral("IPAGothic"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(12);
    return font;
}

// The tick and the switches: a check box alone, centred in its cell.
class SwitchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!isSwitchColumn(index.column())) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        QStyleOptionViewItem box = option;
        box.rect = QRect(0, 0, style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget),
                         style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget));
        box.rect.moveCenter(option.rect.center());
        box.state &= ~(QStyle::State_On | QStyle::State_Off);
        box.state |=
            index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
    }
};

Qt::CheckState checkOf(bool on) {
    return on ? Qt::Checked : Qt::Unchecked;
}

} // namespace

TFormToolReg::TFormToolReg(QWidget* owner, const QList<ToolSetting>& tools, const QString& settingsPath)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , settingsPath_(settingsPath) {
    setWindowTitle(QStringLiteral("外部ツール"));
    setProperty("helpContext", 213);
    setMinimumSize(380, 150);
    setFont(uiFont());
    chooseProgram = [this](const QString& start) {
        return ChooseFileToOpen(this, QStringLiteral("プログラム"), start,
                                QStringLiteral("全てのファイル (*)"));
    };

    MainMenuTool = new QMenuBar(this);
    MenuToolSave = MainMenuTool->addAction(QStringLiteral("保存"));
    MenuToolBrowse = MainMenuTool->addAction(QStringLiteral("参照"));
    MenuToolAdd = MainMenuTool->addAction(QStringLiteral("追加"));
    MenuToolDel = MainMenuTool->addAction(QStringLiteral("削除"));
    MenuToolSave->setEnabled(false);
    connect(MenuToolSave, &QAction::triggered, this, &TFormToolReg::MenuToolSaveClick);
    connect(MenuToolBrowse, &QAction::triggered, this, &TFormToolReg::MenuToolBrowseClick);
    connect(MenuToolAdd, &QAction::triggered, this, &TFormToolReg::MenuToolAddClick);
    connect(MenuToolDel, &QAction::triggered, this, &TFormToolReg::MenuToolDelClick);

    model_ = new QStandardItemModel(0, ColumnCount, this);
    model_->setHorizontalHeaderLabels({QString(), QStringLiteral("処理名"), QStringLiteral("ツールパス"),
                                       QStringLiteral("パラメータ"), QStringLiteral("P"), QStringLiteral("C"),
                                       QStringLiteral("F"), QStringLiteral("H")});
    for (int column = ColumnPlaceholder; column < ColumnCount; ++column)
        model_->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignCenter);
    ListViewTool = new QTableView(this);
    ListViewTool->setObjectName(QStringLiteral("ListViewTool"));
    ListViewTool->setAccessibleName(QStringLiteral("外部ツール"));
    ListViewTool->setModel(model_);
    ListViewTool->setItemDelegate(new SwitchDelegate(ListViewTool));
    ListViewTool->setShowGrid(true);
    ListViewTool->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewTool->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewTool->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewTool->setTabKeyNavigation(false);
    ListViewTool->setWordWrap(false);
    ListViewTool->verticalHeader()->hide();
    ListViewTool->verticalHeader()->setDefaultSectionSize(ListViewTool->fontMetrics().height() + 6);
    ListViewTool->horizontalHeader()->setMinimumSectionSize(TickColumnMinimum);
    ListViewTool->horizontalHeader()->setSectionsClickable(false);
    ListViewTool->horizontalHeader()->setHighlightSections(false);
    ListViewTool->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ListViewTool->viewport()->installEventFilter(this);
    connect(ListViewTool->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                const int bounded = std::clamp(size, TickColumnMinimum, TickColumnMaximum);
                if (section == ColumnVisible && bounded != size)
                    ListViewTool->setColumnWidth(ColumnVisible, bounded);
            });
    connect(ListViewTool, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (ListViewTool->selectionModel()->hasSelection())
            editCell(index.row(), index.column());
    });
    drag_ = new ListDrag(ListViewTool);
    connect(drag_, &ListDrag::moved, this, &TFormToolReg::changed);

    EditListViewTool = new CellEditor(ListViewTool);
    EditListViewTool->setObjectName(QStringLiteral("EditListViewTool"));
    EditListViewTool->setFrame(false);
    EditListViewTool->hide();
    EditListViewToolP = new CellEditor(ListViewTool);
    EditListViewToolP->setObjectName(QStringLiteral("EditListViewToolP"));
    EditListViewToolP->setFrame(false);
    EditListViewToolP->setAlignment(Qt::AlignCenter);
    EditListViewToolP->setFont(fixedPitchFont());
    EditListViewToolP->hide();
    for (CellEditor* editor : {EditListViewTool, EditListViewToolP}) {
        connect(editor, &CellEditor::keyDown, this,
                [this, editor](int& key) { EditListViewToolKeyDown(editor, key); });
        connect(editor, &CellEditor::exited, this, [this, editor] { EditListViewToolExit(editor); });
    }

    Panel1 = new QLabel(QStringLiteral("※ P: ファイルパス置換  C: クリップボード経由  F: ファイル名のみ  H: "
                                       "非表示実行 \u3000"),
                        this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setMinimumWidth(0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenuTool);
    layout->addWidget(ListViewTool);
    layout->addWidget(Panel1);

    // The window keys, then one row per tool.
    IniDocument settings;
    if (QFileInfo::exists(settingsPath_))
        settings.load(settingsPath_);
    resize(std::clamp(settings.readInteger(WindowSection, QStringLiteral("ToolWidth"), 565), 380, 4000),
           std::clamp(settings.readInteger(WindowSection, QStringLiteral("ToolHeight"), 335), 150, 4000));
    for (int column = 0; column < ColumnCount; ++column) {
        const int width = settings.readInteger(WindowSection, QStringLiteral("ToolClm%1").arg(column),
                                               DefaultWidths[size_t(column)]);
        ListViewTool->setColumnWidth(column, column == ColumnVisible
                                                 ? std::clamp(width, TickColumnMinimum, TickColumnMaximum)
                                                 : std::clamp(width, 10, 2000));
    }
    for (const ToolSetting& tool : tools)
        addRow(tool);
    // Default widths fit the captions and the tools' texts.
    for (int column = ColumnName; column <= ColumnPlaceholder; ++column) {
        if (!settings.valueExists(WindowSection, QStringLiteral("ToolClm%1").arg(column)))
            FitColumnToContents(ListViewTool, column);
    }
}

void TFormToolReg::addRow(const ToolSetting& tool) {
    QList<QStandardItem*> row;
    for (int column = 0; column < ColumnCount; ++column) {
        auto* item = new QStandardItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
        row.append(item);
    }
    row[ColumnVisible]->setData(checkOf(tool.Visible), Qt::CheckStateRole);
    row[ColumnName]->setText(tool.Name);
    row[ColumnProgram]->setText(tool.Program);
    row[ColumnParameters]->setText(tool.Parameters);
    row[ColumnPlaceholder]->setText(tool.Placeholder);
    row[ColumnPlaceholder]->setTextAlignment(Qt::AlignCenter);
    for (const int column : {ColumnProgram, ColumnParameters, ColumnPlaceholder})
        row[column]->setFont(fixedPitchFont());
    row[ColumnClipboard]->setData(checkOf(tool.Clipboard), Qt::CheckStateRole);
    row[ColumnNameOnly]->setData(checkOf(tool.NameOnly), Qt::CheckStateRole);
    row[ColumnHidden]->setData(checkOf(tool.Hidden), Qt::CheckStateRole);
    model_->appendRow(row);
}

QList<ToolSetting> TFormToolReg::tools() const {
    QList<ToolSetting> result;
    auto on = [this](int row, int column) {
        return model_->item(row, column)->data(Qt::CheckStateRole).toInt() == Qt::Checked;
    };
    for (int row = 0; row < model_->rowCount(); ++row) {
        ToolSetting tool;
        tool.Visible = on(row, ColumnVisible);
        tool.Name = model_->item(row, ColumnName)->text();
        // Blanks typed around a path would be taken as part of the program's name.
        tool.Program = model_->item(row, ColumnProgram)->text().trimmed();
        tool.Parameters = model_->item(row, ColumnParameters)->text();
        tool.Placeholder = model_->item(row, ColumnPlaceholder)->text();
        tool.Clipboard = on(row, ColumnClipboard);
        tool.NameOnly = on(row, ColumnNameOnly);
        tool.Hidden = on(row, ColumnHidden);
        result.append(tool);
    }
    return result;
}

int TFormToolReg::selectedRow() const {
    const QModelIndexList rows = ListViewTool->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

CellEditor* TFormToolReg::openEditor() const {
    if (EditListViewTool->isVisible())
        return EditListViewTool;
    if (EditListViewToolP->isVisible())
        return EditListViewToolP;
    return nullptr;
}

void TFormToolReg::changed() {
    MenuToolSave->setEnabled(true);
}

void TFormToolReg::editCell(int row, int column) {
    if (row < 0 || row >= model_->rowCount() || column < ColumnName || column > ColumnPlaceholder)
        return;
    ListViewTool->selectRow(row);
    CellEditor* editor = column == ColumnPlaceholder ? EditListViewToolP : EditListViewTool;
    if (editor == EditListViewTool)
        editor->setFont(column == ColumnName ? uiFont() : fixedPitchFont());
    editor->open(row, column, model_->item(row, column)->text());
}

void TFormToolReg::ListViewToolMouseDown(int row, int column) {
    if (row < 0 || row >= model_->rowCount() || !isSwitchColumn(column))
        return;
    QStandardItem* item = model_->item(row, column);
    const bool on = item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
    item->setData(checkOf(!on), Qt::CheckStateRole);
    changed();
}

void TFormToolReg::EditListViewToolKeyDown(CellEditor* editor, int& key) {
    // The fields of a tool are kept apart by tabs in the stored form: tabs
    // and other control characters never reach a cell.
    editor->setText(StripControlChars(editor->text()));
    if (CellEditKeyMove(editor, ListViewTool, editor->row(), key, 2) != 0)
        changed();
}

void TFormToolReg::EditListViewToolExit(CellEditor* editor) {
    editor->setText(StripControlChars(editor->text()));
    if (CellEditCommitMark(editor, ListViewTool, editor->row()))
        changed();
}

void TFormToolReg::MenuToolBrowseClick() {
    const int row = selectedRow();
    if (row < 0) {
        MenuToolAddClick();
        return;
    }
    const QFileInfo current(model_->item(row, ColumnProgram)->text());
    QString folder = current.absolutePath();
    if (current.filePath().isEmpty() || !QFileInfo(folder).isDir())
        folder = QFileInfo(settingsPath_).absolutePath();
    const QString chosen = chooseProgram(QFileInfo(folder, current.fileName()).filePath());
    if (chosen.isEmpty())
        return;
    if (!QFileInfo(chosen).isExecutable()) {
        warn(this, QStringLiteral("%1 は実行できるプログラムではありません").arg(chosen));
        return;
    }
    model_->item(row, ColumnProgram)->setText(StripControlChars(chosen));
    changed();
}

void TFormToolReg::MenuToolAddClick() {
    const QString chosen = chooseProgram(QFileInfo(settingsPath_).absolutePath());
    if (chosen.isEmpty())
        return;
    if (!QFileInfo(chosen).isExecutable()) {
        warn(this, QStringLiteral("%1 は実行できるプログラムではありません").arg(chosen));
        return;
    }
    ToolSetting tool;
    tool.Program = StripControlChars(chosen);
    addRow(tool);
    const int row = model_->rowCount() - 1;
    ListViewTool->setFocus();
    ListViewTool->selectRow(row);
    ListViewTool->scrollTo(model_->index(row, 0));
    changed();
}

void TFormToolReg::MenuToolDelClick() {
    const int row = selectedRow();
    if (row < 0)
        return;
    model_->removeRow(row);
    changed();
}

void TFormToolReg::MenuToolSaveClick() {
    if (CellEditor* editor = openEditor())
        EditListViewToolExit(editor);
    const QList<ToolSetting> current = tools();
    QString error;
    if (!EditSettingsFile(
            settingsPath_, [&current](IniDocument& doc) { writeToolSection(doc, current); }, &error)) {
        warn(this, QStringLiteral("設定ファイル %1 に書き込めませんでした: %2").arg(settingsPath_, error));
        return;
    }
    done(1);
}

void TFormToolReg::FormActivate() {
    if (IsSnapToDefault())
        QCursor::setPos(ListViewTool->mapToGlobal(ListViewTool->rect().center()));
}

void TFormToolReg::FormClose() {
    EditSettingsFile(
        settingsPath_,
        [this](IniDocument& doc) {
            doc.writeInteger(WindowSection, QStringLiteral("ToolHeight"), height());
            doc.writeInteger(WindowSection, QStringLiteral("ToolWidth"), width());
            for (int column = 0; column < ColumnCount; ++column)
                doc.writeInteger(WindowSection, QStringLiteral("ToolClm%1").arg(column),
                                 ListViewTool->columnWidth(column));
        },
        nullptr);
}

bool TFormToolReg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListViewTool->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QModelIndex index = ListViewTool->indexAt(mouse->position().toPoint());
            if (index.isValid())
                ListViewToolMouseDown(index.row(), index.column());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormToolReg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TFormToolReg::done(int result) {
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    QDialog::done(result);
}
