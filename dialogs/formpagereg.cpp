#include "dialogs/formpagereg.h"

#include "engine/reglists/regkinds.h"
#include "engine/text/inidocument.h"
#include "engine/text/storedtext.h"
#include "widgets/celleditor.h"
#include "widgets/focusroutines.h"

#include <QAbstractTableModel>
#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

const QString WindowSection = QStringLiteral("Window");
constexpr int NameColumn = 1;
constexpr int PageColumnMinimum = 35;
constexpr int PageColumnMaximum = 50;

} // namespace

// The ten rows: the page digit with its on/off box, and the page's name.
// A committed name loses its control characters (it is stored plain).
class PageNamesModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    std::array<PageNameEntry, RegisterPageCount> rows;

    void load(const std::array<PageNameEntry, RegisterPageCount>& entries) {
        beginResetModel();
        rows = entries;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : RegisterPageCount;
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const PageNameEntry& row = rows.at(size_t(index.row()));
        if (index.column() == 0) {
            if (role == Qt::DisplayRole)
                return u' ' + QString::number(index.row());
            if (role == Qt::CheckStateRole)
                return row.on ? Qt::Checked : Qt::Unchecked;
            return {};
        }
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(row.name) : QVariant();
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid())
            return false;
        PageNameEntry& row = rows.at(size_t(index.row()));
        if (index.column() == 0 && role == Qt::CheckStateRole) {
            row.on = value.toInt() == Qt::Checked;
        } else if (index.column() == NameColumn && role == Qt::EditRole) {
            row.name = StripControlChars(value.toString());
        } else {
            return false;
        }
        emit dataChanged(index, index);
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == NameColumn)
            return QStringLiteral("ページ名");
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        if (index.column() == 0)
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }
};

TFormPageReg::TFormPageReg(RegisterPages& pages, const QString& settingsPath, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , pages_(pages)
    , settingsPath_(settingsPath)
    , model_(new PageNamesModel(this)) {
    setWindowTitle(QStringLiteral("登録ページ設定"));
    setProperty("helpContext", 214);
    setMinimumSize(250, 150);
    QFont uiFont(QStringLiteral("MS UI Gothic"));
    uiFont.setPixelSize(12);
    setFont(uiFont);

    MainMenuPage = new QMenuBar(this);
    MenuPageSave = MainMenuPage->addAction(QStringLiteral("保存"));
    MenuPageSave->setEnabled(false);
    connect(MenuPageSave, &QAction::triggered, this, &TFormPageReg::MenuPageSaveClick);

    ListViewPage = new QTableView(this);
    ListViewPage->setObjectName(QStringLiteral("ListViewPage"));
    ListViewPage->setModel(model_);
    ListViewPage->setShowGrid(true);
    ListViewPage->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewPage->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewPage->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewPage->setTabKeyNavigation(false);
    ListViewPage->verticalHeader()->hide();
    ListViewPage->verticalHeader()->setDefaultSectionSize(ListViewPage->fontMetrics().height() + 6);
    ListViewPage->horizontalHeader()->setSectionsClickable(false);
    ListViewPage->horizontalHeader()->setHighlightSections(false);
    ListViewPage->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(ListViewPage->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                const int bounded = std::clamp(size, PageColumnMinimum, PageColumnMaximum);
                if (section == 0 && bounded != size)
                    ListViewPage->setColumnWidth(0, bounded);
            });
    connect(ListViewPage, &QAbstractItemView::doubleClicked, this, &TFormPageReg::ListViewPageDblClick);
    // A toggled box is an edit to save.
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex&, const QList<int>& roles) {
                if (first.column() == 0 && roles.contains(Qt::CheckStateRole))
                    MenuPageSave->setEnabled(true);
            });

    EditListViewPage = new CellEditor(ListViewPage);
    EditListViewPage->setObjectName(QStringLiteral("EditListViewPage"));
    EditListViewPage->setFont(uiFont);
    connect(EditListViewPage, &CellEditor::keyDown, this, &TFormPageReg::EditListViewPageKeyDown);
    connect(EditListViewPage, &CellEditor::exited, this, &TFormPageReg::EditListViewPageExit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenuPage);
    layout->addWidget(ListViewPage);

    FormCreate();
}

TFormPageReg::~TFormPageReg() = default;

void TFormPageReg::report(const QString& text) {
    if (MessageReporter) {
        MessageReporter(text);
        return;
    }
    QMessageBox::warning(this, windowTitle(), text);
}

void TFormPageReg::FormCreate() {
    IniDocument settings;
    settings.load(settingsPath_);
    resize(settings.readInteger(WindowSection, QStringLiteral("PageWidth"), 360),
           settings.readInteger(WindowSection, QStringLiteral("PageHeight"), 256));
    ListViewPage->setColumnWidth(0, settings.readInteger(WindowSection, QStringLiteral("PageClm0"), 40));
    ListViewPage->setColumnWidth(NameColumn,
                                 settings.readInteger(WindowSection, QStringLiteral("PageClm1"), 300));
}

void TFormPageReg::FormShow() {
    setWindowTitle(RegKindWord(Kind) + windowTitle());
    std::array<PageNameEntry, RegisterPageCount> entries;
    for (int page = 0; page < RegisterPageCount; ++page)
        entries[size_t(page)] = ParsePageName(pages_.PageNames.at(size_t(Kind * RegisterPageCount + page)));
    model_->load(entries);
}

void TFormPageReg::FormActivate() {
    if (IsSnapToDefault())
        QCursor::setPos(ListViewPage->mapToGlobal(ListViewPage->rect().center()));
}

void TFormPageReg::FormClose() {
    IniDocument settings;
    QString error;
    // A settings file that cannot be read is not saved over.
    if (!settings.load(settingsPath_, &error)) {
        report(QStringLiteral("設定ファイルを読み込めませんでした。\n") + error);
        return;
    }
    settings.writeInteger(WindowSection, QStringLiteral("PageHeight"), height());
    settings.writeInteger(WindowSection, QStringLiteral("PageWidth"), width());
    settings.writeInteger(WindowSection, QStringLiteral("PageClm0"), ListViewPage->columnWidth(0));
    settings.writeInteger(WindowSection, QStringLiteral("PageClm1"), ListViewPage->columnWidth(NameColumn));
    if (!settings.save(settingsPath_, &error))
        report(QStringLiteral("設定ファイルを保存できませんでした。\n") + error);
}

void TFormPageReg::ListViewPageDblClick(const QModelIndex& cell) {
    if (!cell.isValid() || cell.column() != NameColumn)
        return;
    EditListViewPage->open(cell.row(), NameColumn, model_->rows.at(size_t(cell.row())).name);
}

void TFormPageReg::EditListViewPageKeyDown(int& key) {
    if (CellEditKeyMove(EditListViewPage, ListViewPage, EditListViewPage->row(), key, 0) != 0)
        MenuPageSave->setEnabled(true);
}

void TFormPageReg::EditListViewPageExit() {
    if (CellEditCommitMark(EditListViewPage, ListViewPage, EditListViewPage->row()))
        MenuPageSave->setEnabled(true);
}

void TFormPageReg::MenuPageSaveClick() {
    if (EditListViewPage->isVisible())
        EditListViewPageExit();
    IniDocument settings;
    QString error;
    if (!settings.load(settingsPath_, &error)) {
        report(QStringLiteral("設定ファイルを読み込めないため、保存しませんでした。\n") + error);
        return;
    }
    for (int page = 0; page < RegisterPageCount; ++page) {
        const PageNameEntry& row = model_->rows.at(size_t(page));
        pages_.PageNames.at(size_t(Kind * RegisterPageCount + page)) = PageNameText(row.on, row.name);
    }
    writePageNames(settings, pages_, Kind);
    if (!settings.save(settingsPath_, &error)) {
        report(QStringLiteral("設定ファイルを保存できませんでした。\n") + error);
        return;
    }
    accept();
}

void TFormPageReg::showEvent(QShowEvent* event) {
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TFormPageReg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TFormPageReg::done(int result) {
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    QDialog::done(result);
}
