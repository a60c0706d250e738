#include "dialogs/formsetupfilter.h"

#include "dialogs/grouptreeedit.h"
#include "dialogs/registrationframe.h"
#include "dialogs/reportlist.h"
#include "widgets/focusroutines.h"
#include "widgets/registeredviews.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>

TFormSetupFilter::TFormSetupFilter(FilterHost& host, const QList<GroupTreeGroup>& pageTree,
                                   const QString& settingsPath, const QString& dataPath, QWidget* owner)
    : QDialog(owner)
    , registration_(host)
    , settingsPath_(settingsPath)
    , dataPath_(dataPath) {
    registration_.copyIn(pageTree);
    const RegistrationFrame frame = CreateRegistrationFrame(this, QStringLiteral("フィルタ登録"), 222,
                                                            &registration_.tree(), QStringLiteral("Filter"));
    MainMenuFilter = frame.menu;
    MenuFilterSave = frame.save;
    connect(MenuFilterSave, &QAction::triggered, this, &TFormSetupFilter::MenuFilterSaveClick);
    PanelL = frame.panel;
    TreeViewFilter = PanelL->treeView();
    EditTreeViewFilter = PanelL->edit();
    ButtonTreeViewFilter = PanelL->button();
    PanelL->cleanText = FilterItemLabel;
    PanelL->deleteNode = [this](const QModelIndex& node) {
        const bool deleted = registration_.deleteNode(node);
        if (deleted)
            filters_->refresh();
        return deleted;
    };
    connect(PanelL, &GroupTreeEdit::changed, this, &TFormSetupFilter::changed);

    filters_ = new ReportListModel({QString(), QStringLiteral("ファイル名"), QStringLiteral("プラグイン名"),
                                    QStringLiteral("プラグイン情報"), QStringLiteral("フィルタ名"),
                                    QStringLiteral("フィルタ説明")},
                                   this);
    filters_->rows = [this] { return registration_.rowCount(); };
    filters_->cell = [this](int row, int column, int role) -> QVariant {
        if (role == Qt::CheckStateRole)
            return column == ColumnCaption ? BoxState(registration_.row(row).ticked ? 1 : 0) : QVariant();
        if (role == Qt::FontRole)
            return column == ColumnCaption || column == ColumnFile || column == ColumnName
                       ? QVariant(DialogFixedFont())
                       : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        const bool first = registration_.firstOfPlugin(row);
        switch (column) {
        case ColumnCaption:
            return registration_.caption(row);
        case ColumnFile:
            return first ? registration_.plugin(row).fileName : QString();
        case ColumnPlugin:
            return first ? registration_.plugin(row).name : QString();
        case ColumnInfo:
            return first ? registration_.plugin(row).info : QString();
        case ColumnName:
            return registration_.filter(row).name;
        case ColumnDescription:
            return registration_.filter(row).description;
        }
        return {};
    };
    filters_->toggle = [this](int row) { return ListViewFilterTick(row); };
    ListViewFilter = CreateReportList(filters_, QStringLiteral("フィルタ一覧"));
    ListViewFilter->setObjectName(QStringLiteral("ListViewFilter"));
    ListViewFilter->setMinimumWidth(100);

    SplitterFilter = LayOutRegistrationFrame(this, frame, ListViewFilter, QStringLiteral("Filter"));
    const IniDocument settings =
        ReadRegistrationWindow(this, SplitterFilter, settingsPath_, QStringLiteral("SetFil"));
    ReadColumnWidths(settings, QStringLiteral("SetFilClm"), ListViewFilter, {50, 0, 120, 0, 120, 200}, 50,
                     56);
    FitRegistrationWidth(this, settings, QStringLiteral("SetFil"), ListViewFilter);
}

TFormSetupFilter::~TFormSetupFilter() = default;

QList<GroupTreeGroup> TFormSetupFilter::groups() const {
    return registration_.tree().groups();
}

void TFormSetupFilter::changed() {
    MenuFilterSave->setEnabled(true);
}

bool TFormSetupFilter::ListViewFilterTick(int row) {
    QModelIndex added;
    const FilterRegistration::Toggle toggle = registration_.toggle(row, PanelL->selectedNode(), &added);
    if (toggle == FilterRegistration::Toggle::Refused)
        return false;
    filters_->refresh();
    if (toggle == FilterRegistration::Toggle::Ticked)
        PanelL->loadNode(added);
    else
        PanelL->followSelection();
    changed();
    return true;
}

void TFormSetupFilter::MenuFilterSaveClick() {
    if (!SaveRegistration(this, warn, dataPath_, [this](IniDocument& data) { registration_.write(data); }))
        return;
    registration_.apply();
    done(1);
}

void TFormSetupFilter::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && IsSnapToDefault())
        QCursor::setPos(TreeViewFilter->mapToGlobal(TreeViewFilter->rect().center()));
}

void TFormSetupFilter::done(int result) {
    EditSettingsFile(
        settingsPath_,
        [this](IniDocument& settings) {
            WriteRegistrationWindow(settings, this, PanelL, QStringLiteral("SetFil"));
            WriteColumnWidths(settings, QStringLiteral("SetFilClm"), ListViewFilter);
        },
        nullptr);
    QDialog::done(result);
}
