#include "pages/macropage.h"

#include "engine/convert/converter.h"
#include "engine/convert/macrostep.h"
#include "engine/plugins/macrohost.h"
#include "engine/text/storedtext.h"
#include "settings/settingsfile.h"
#include "widgets/registeredviews.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// The separator of a history item holding both formats.
const QString NameExtSeparator = QStringLiteral("\t .");

int16_t toShort(int value) {
    return int16_t(std::clamp(value, int(std::numeric_limits<int16_t>::min()),
                              int(std::numeric_limits<int16_t>::max())));
}

} // namespace

MacroPage::MacroPage(ConversionPageHost& host, MacroHost& macro, ComboHistory& history, QWidget* parent)
    : ConversionPage(host, parent)
    , macro_(macro)
    , history_(history) {
    setObjectName(QStringLiteral("TabSheetMacro"));
    buildControls();
    CheckBoxMacEClick();
    showHistory();
}

void MacroPage::buildControls() {
    SplitterMacro = new QSplitter(Qt::Horizontal, this);
    SplitterMacro->setObjectName(QStringLiteral("SplitterMacro"));
    SplitterMacro->setChildrenCollapsible(false);

    // Left: the command tree and where its commands go.
    PanelMacroL = new QWidget;
    PanelMacroL->setObjectName(QStringLiteral("PanelMacroL"));
    TreeViewMac = new QTreeWidget(PanelMacroL);
    TreeViewMac->setObjectName(QStringLiteral("TreeViewMac"));
    TreeViewMac->setAccessibleName(QStringLiteral("マクロ"));
    TreeViewMac->setHeaderHidden(true);
    TreeViewMac->setIndentation(24);
    TreeViewMac->setItemDelegate(new GroupTreeDelegate(TreeViewMac));
    TreeViewMac->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewMac->setMouseTracking(true);
    TreeViewMac->setAttribute(Qt::WA_Hover);
    RadioButtonMacF = new QRadioButton(QStringLiteral("ファイル名"), PanelMacroL);
    RadioButtonMacF->setObjectName(QStringLiteral("RadioButtonMacF"));
    RadioButtonMacF->setChecked(true);
    RadioButtonMacE = new QRadioButton(QStringLiteral("拡張子"), PanelMacroL);
    RadioButtonMacE->setObjectName(QStringLiteral("RadioButtonMacE"));
    CheckBoxMacParam = new QCheckBox(QStringLiteral("パラメータ"), PanelMacroL);
    CheckBoxMacParam->setObjectName(QStringLiteral("CheckBoxMacParam"));
    auto* targets = new QHBoxLayout;
    targets->setSpacing(8);
    targets->addWidget(RadioButtonMacF);
    targets->addWidget(RadioButtonMacE);
    targets->addStretch(1);
    targets->addWidget(CheckBoxMacParam);
    auto* left = new QVBoxLayout(PanelMacroL);
    left->setContentsMargins(2, 2, 0, 2);
    left->setSpacing(3);
    left->addWidget(TreeViewMac, 1);
    left->addLayout(targets);

    // Right: the formats, the sample, the button and the registered formats.
    PanelMacroR = new QWidget;
    PanelMacroR->setObjectName(QStringLiteral("PanelMacroR"));
    ComboBoxMacF = createHistoryCombo(QStringLiteral("ComboBoxMacF"));
    EditMacF = ComboBoxMacF->lineEdit();
    EditMacF->setObjectName(QStringLiteral("EditMacF"));
    Label13 = new QLabel(QStringLiteral("ファイル名"), PanelMacroR);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label13->setBuddy(ComboBoxMacF);
    CheckBoxMacE = new QCheckBox(QStringLiteral("拡張子"), PanelMacroR);
    CheckBoxMacE->setObjectName(QStringLiteral("CheckBoxMacE"));
    EditMacE = new QLineEdit(PanelMacroR);
    EditMacE->setObjectName(QStringLiteral("EditMacE"));
    EditMacE->setAccessibleName(QStringLiteral("拡張子"));
    EditMacSample = sampleEdit();
    EditMacSample->setObjectName(QStringLiteral("EditMacSample"));
    QWidget* samplePanel = createSamplePanel(QStringLiteral("PanelMacSample"), QStringLiteral("LabelSAMPLE"));
    ButtonMac = pageButton();
    ButtonMac->setObjectName(QStringLiteral("ButtonMac"));
    QWidget* registered = createRegisteredList(
        {QStringLiteral("登録名"), QStringLiteral("ファイル名"), QStringLiteral("拡張子")}, {150, 120, 80},
        1);
    registeredList()->setObjectName(QStringLiteral("ListViewMacR"));

    auto* formats = new QGridLayout;
    formats->setHorizontalSpacing(6);
    formats->setVerticalSpacing(3);
    formats->addWidget(Label13, 0, 0);
    formats->addWidget(ComboBoxMacF, 0, 1);
    formats->addWidget(CheckBoxMacE, 1, 0);
    formats->addWidget(EditMacE, 1, 1);
    formats->setColumnStretch(1, 1);
    auto* sampleRow = new QHBoxLayout;
    sampleRow->addWidget(samplePanel, 1);
    sampleRow->addWidget(ButtonMac);
    auto* right = new QVBoxLayout(PanelMacroR);
    right->setContentsMargins(0, 3, 4, 3);
    right->setSpacing(3);
    right->addLayout(formats);
    right->addLayout(sampleRow);
    right->addWidget(registered, 1);

    SplitterMacro->addWidget(PanelMacroL);
    SplitterMacro->addWidget(PanelMacroR);
    SplitterMacro->setStretchFactor(1, 1);
    setPageSplitter(SplitterMacro);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(SplitterMacro);

    for (QWidget* w : std::initializer_list<QWidget*>{RadioButtonMacF, RadioButtonMacE, CheckBoxMacParam,
                                                      CheckBoxMacE, EditMacE})
        watchEnter(w);
    watchSharedKeys(TreeViewMac);
    // Commands inserted from the tree replace what was selected in the
    // format before the tree took the focus.
    keepSelection(EditMacF, ComboBoxMacF);
    keepSelection(EditMacE, EditMacE);

    connect(ComboBoxMacF, &QComboBox::editTextChanged, this, &MacroPage::EditMacFChange);
    connect(ComboBoxMacF, &QComboBox::activated, this, &MacroPage::ComboBoxMacFSelect);
    connect(CheckBoxMacE, &QCheckBox::clicked, this, &MacroPage::CheckBoxMacEClick);
    connect(TreeViewMac, &QTreeWidget::itemDoubleClicked, this, &MacroPage::TreeViewMacDblClick);
}

void MacroPage::showHistory() {
    fillHistory(ComboBoxMacF, history_.items);
}

void MacroPage::setCommandTree(const MacroCommandTree& tree, const QString& expansion) {
    TreeViewMac->clear();
    const QList<bool> expanded = expansionStates(expansion);
    for (const MacroCommandGroup& group : tree) {
        auto* node = new QTreeWidgetItem(TreeViewMac, {group.text});
        for (const QString& item : group.items)
            new QTreeWidgetItem(node, {item});
        const qsizetype position = TreeViewMac->indexOfTopLevelItem(node);
        node->setExpanded(position < expanded.size() && expanded.at(position));
    }
    TreeViewMac->scrollToTop();
}

void MacroPage::applyWindowSettings(const WindowSettings& window) {
    setSplitWidth(window.MacSplit);
    CheckBoxMacParam->setChecked(window.MacParam);
    setRegisteredColumnWidths(QList<int>(window.MacClm.begin(), window.MacClm.end()));
}

void MacroPage::collectWindowSettings(WindowSettings& window) const {
    if (const int split = splitWidth(); split >= 0)
        window.MacSplit = split;
    window.MacParam = CheckBoxMacParam->isChecked();
    const QList<int> widths = registeredColumnWidths();
    for (int column = 0; column < int(window.MacClm.size()) && column < widths.size(); ++column)
        window.MacClm[size_t(column)] = widths[column];
    QList<bool> expanded;
    for (int node = 0; node < TreeViewMac->topLevelItemCount(); ++node)
        expanded.append(TreeViewMac->topLevelItem(node)->isExpanded());
    window.MacExpand = expansionText(expanded);
}

// --- handlers ------------------------------------------------------------------

void MacroPage::EditMacFChange() {
    enablePageButton(!EditMacF->text().isEmpty());
}

void MacroPage::inputChange(QObject*) {
    EditMacFChange();
}

void MacroPage::CheckBoxMacEClick() {
    const bool extension = CheckBoxMacE->isChecked();
    EditMacE->setEnabled(extension);
    RadioButtonMacE->setEnabled(extension);
    if (!extension)
        RadioButtonMacF->setChecked(true);
}

void MacroPage::TreeViewMacDblClick() {
    const QTreeWidgetItem* node = TreeViewMac->currentItem();
    if (!node || !node->isSelected() || !node->parent())
        return;
    const QString itemText = node->text(0);
    // Only an item ending with "(/" + a letter + ")" names a command.
    const int slot = MacroCommandSlot(itemText);
    if (slot < 0)
        return;
    const MacroLetter& letter = macro_.MacroLetters[size_t(slot)];
    if (letter.number < 0)
        return;
    QString command = itemText.right(3).left(2);
    if (CheckBoxMacParam->isChecked() && macro_.pluginPosition(letter.fileName) >= 0) {
        const QRect bounds = host().windowBounds();
        const std::optional<QString> text =
            macro_.paramDialog(slot, itemText,
                               PLUGINBOUNDS{toShort(bounds.left()), toShort(bounds.top()),
                                            toShort(bounds.width()), toShort(bounds.height())});
        // The plug-in declined: nothing is inserted.
        if (!text)
            return;
        command = *text;
    }
    QLineEdit* target = RadioButtonMacF->isChecked() ? EditMacF : EditMacE;
    // Straight into the edit, as typing would: its undo covers it and the
    // clipboard is left alone.
    restoreSelection(target);
    target->insert(command);
}

void MacroPage::ComboBoxMacFSelect(int index) {
    if (index < 0 || index >= history_.items.size())
        return;
    const QString item = history_.items.at(index);
    const qsizetype tab = item.indexOf(u'\t');
    CheckBoxMacE->setChecked(tab >= 0);
    CheckBoxMacEClick();
    if (tab >= 0) {
        EditMacF->setText(item.left(tab));
        EditMacE->setText(item.mid(tab + NameExtSeparator.size()));
    } else {
        EditMacF->setText(item);
    }
    focusPageButton();
}

void MacroPage::showStep(const ConvertStep& step, StepOrigin origin) {
    const MacroFormats formats = MacroFormatsOf(step);
    ComboBoxMacF->setEditText(formats.name);
    EditMacFChange();
    // Without an extension format the edit is emptied.
    EditMacE->setText(formats.extension);
    CheckBoxMacE->setChecked(formats.hasExtension);
    CheckBoxMacEClick();
    if (origin == StepOrigin::Registered) {
        focusPageButton();
    } else {
        EditMacF->setFocus(Qt::OtherFocusReason);
        EditMacF->deselect();
    }
}

bool MacroPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TreeViewMac && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            TreeViewMacDblClick();
            return true;
        }
    }
    return ConversionPage::eventFilter(watched, event);
}

// --- preview and apply -----------------------------------------------------------

ConvertStep MacroPage::pageStep() const {
    return StepOfMacro(MacroFormats{EditMacF->text(), CheckBoxMacE->isChecked(), EditMacE->text()});
}

ConvertStep MacroPage::toStep() const {
    return EditMacF->text().isEmpty() ? ConvertStep{} : pageStep();
}

bool MacroPage::preview() {
    const int index = host().selectedWorkIndex();
    if (index < 0)
        return false;
    host().SetUpStep(pageStep());
    macro_.MacroConvert(ConvertResetPreview, QString(), false);
    showSample(macro_.MacroConvert(index, host().FolderText(), host().ArchiveFlag()));
    return true;
}

bool MacroPage::apply() {
    // "/a" and "/A" are different commands: the history tells them apart.
    if (CheckBoxMacE->isChecked())
        ComboHistoryPushNameExt(history_, EditMacF->text(), EditMacE->text(), Qt::CaseSensitive);
    else
        ComboHistoryPush(history_, EditMacF->text(), Qt::CaseSensitive);
    showHistory();
    return host().ApplyStep(pageStep()).ok;
}
