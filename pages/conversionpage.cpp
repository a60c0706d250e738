#include "pages/conversionpage.h"

#include "widgets/focusroutines.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

const QString PreviewCaption = QStringLiteral("← 確認");
const QString ApplyCaption = QStringLiteral("↓ 変換");

bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// The topmost selected row of a list, -1 when none is selected.
int selectedListRow(const QAbstractItemView* list) {
    const QItemSelectionModel* selection = list->selectionModel();
    if (!selection)
        return -1;
    int row = -1;
    for (const QModelIndex& index : selection->selectedIndexes()) {
        if (!index.parent().isValid() && (row < 0 || index.row() < row))
            row = index.row();
    }
    return row;
}

} // namespace

QFont FixedPitchFont(const QFont& base) {
    QFont font(base);
    font.setFamilies({QStringLiteral("IPAGothic")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

FixedPitchColumnsDelegate::FixedPitchColumnsDelegate(int firstColumn, QObject* parent)
    : FixedPitchColumnsDelegate(firstColumn, std::numeric_limits<int>::max(), parent) {}

FixedPitchColumnsDelegate::FixedPitchColumnsDelegate(int firstColumn, int lastColumn, QObject* parent)
    : QStyledItemDelegate(parent)
    , firstColumn_(firstColumn)
    , lastColumn_(lastColumn) {}

void FixedPitchColumnsDelegate::initStyleOption(QStyleOptionViewItem* option,
                                                const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() >= firstColumn_ && index.column() <= lastColumn_) {
        option->font = FixedPitchFont(option->font);
        option->fontMetrics = QFontMetrics(option->font);
    }
}

QHeaderView* viewHeader(QAbstractItemView* view) {
    if (auto* table = qobject_cast<QTableView*>(view))
        return table->horizontalHeader();
    if (auto* tree = qobject_cast<QTreeView*>(view))
        return tree->header();
    return nullptr;
}

// --- the page ----------------------------------------------------------------

ConversionPage::ConversionPage(ConversionPageHost& host, QWidget* parent)
    : QWidget(parent)
    , host_(host) {
    button_ = new QPushButton(PreviewCaption, this);
    button_->setEnabled(false);
    button_->installEventFilter(this);
    connect(button_, &QPushButton::clicked, this, [this] { pageButtonClick(buttonModifiers_); });
    sharedKeyWidgets_.append(button_);

    sample_ = new QLineEdit(this);
    sample_->setReadOnly(true);
    sample_->setFrame(false);
    sample_->setFocusPolicy(Qt::ClickFocus);
    sample_->setCursor(Qt::ArrowCursor);

    // Entering any control of the page but the main button ends apply state.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { onFocusChanged(now); });
}

ConversionPage::~ConversionPage() {
    // The controls go after this part of the page: the focus they give up
    // must not reach it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void ConversionPage::onFocusChanged(QWidget* now) {
    if (now && now != button_ && isAncestorOf(now))
        NotButtonEnter();
}

void ConversionPage::NotButtonEnter() {
    if (state_ == ButtonState::Apply)
        host_.PageControlMainChange(nullptr);
}

void ConversionPage::setButtonState(ButtonState state) {
    state_ = state;
    button_->setText(state == ButtonState::Preview ? PreviewCaption : ApplyCaption);
}

void ConversionPage::resetToPreview(const QString& currentName) {
    showSample(currentName);
    setButtonState(ButtonState::Preview);
}

void ConversionPage::showSample(const QString& text) {
    sample_->setText(text);
    sample_->setToolTip(text);
    sample_->setCursorPosition(0);
}

void ConversionPage::enablePageButton(bool hasInput) {
    button_->setEnabled(hasInput && host_.selectedWorkIndex() >= 0);
}

void ConversionPage::pageButtonClick(Qt::KeyboardModifiers modifiers) {
    if (!button_->isEnabled())
        return;
    if (modifiers & Qt::ShiftModifier) {
        if (modifiers & Qt::AltModifier)
            host_.showRenamePage();
        else if (auto* tree = qobject_cast<QTreeView*>(list_))
            FocusTree(tree, host_.ctrlMouse(), modifiers);
        else
            FocusList(list_, host_.ctrlMouse(), modifiers);
        return;
    }
    if (state_ == ButtonState::Preview) {
        if (preview())
            setButtonState(ButtonState::Apply);
        return;
    }
    const bool applied = apply();
    host_.PageControlMainChange(nullptr);
    if (!applyFailure_.isEmpty())
        showSample(std::exchange(applyFailure_, QString()));
    if (applied)
        host_.recordAppliedStep();
}

void ConversionPage::setSplitWidth(int width) {
    pendingSplit_ = width;
    if (isVisible())
        applySplit();
}

int ConversionPage::splitWidth() const {
    if (pendingSplit_ >= 0 || !splitter_ || splitter_->sizes().isEmpty())
        return pendingSplit_;
    return splitter_->sizes().first();
}

void ConversionPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (pendingSplit_ >= 0)
        applySplit();
}

void ConversionPage::applySplit() {
    if (!splitter_)
        return;
    // The splitter shares out a width by the sizes' proportions, so the
    // stored width holds only against the splitter's real width.
    const int width = splitter_->width();
    splitter_->setSizes({pendingSplit_, std::max(1, width - pendingSplit_)});
    pendingSplit_ = -1;
}

void ConversionPage::focusPageButton() {
    if (QAbstractItemView* work = host_.workListView())
        ListEnsureSelection(work);
    FocusButton(button_, host_.ctrlMouse());
}

// --- the registered list -------------------------------------------------------

QWidget* ConversionPage::createRegisteredArea(QAbstractItemView* view, int fixedFrom) {
    fixedFrom_ = fixedFrom;
    auto* area = new QWidget(this);
    listArea_ = new QVBoxLayout(area);
    listArea_->setContentsMargins(0, 0, 0, 0);
    wireRegisteredList(view);
    return area;
}

QWidget* ConversionPage::createRegisteredList(const QStringList& captions, const QList<int>& widths,
                                              int fixedFrom) {
    auto* model = new QStandardItemModel(0, int(captions.size()), this);
    model->setHorizontalHeaderLabels(captions);
    auto* table = new QTableView;
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(true);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(0);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    QWidget* area = createRegisteredArea(table, fixedFrom);
    model->setParent(area);
    setRegisteredColumnWidths(widths);
    return area;
}

void ConversionPage::setRegisteredList(QAbstractItemView* view) {
    const QList<int> widths = registeredColumnWidths();
    QAbstractItemView* old = list_;
    wireRegisteredList(view);
    if (old) {
        sharedKeyWidgets_.removeAll(old);
        old->deleteLater();
    }
    setRegisteredColumnWidths(widths);
}

void ConversionPage::wireRegisteredList(QAbstractItemView* view) {
    if (list_)
        listArea_->replaceWidget(list_, view);
    else
        listArea_->addWidget(view);
    list_ = view;
    // Only a list with fixed-pitch columns gets their delegate; another
    // keeps the one it came with.
    if (view->model() && fixedFrom_ < view->model()->columnCount())
        view->setItemDelegate(new FixedPitchColumnsDelegate(fixedFrom_, view));
    view->installEventFilter(this);
    sharedKeyWidgets_.append(view);
    connect(view, &QAbstractItemView::doubleClicked, this, [this, view] { loadSelectedRow(view); });
    registeredListPlaced(view);
}

QList<int> ConversionPage::registeredColumnWidths() const {
    QList<int> widths;
    if (QHeaderView* header = list_ ? viewHeader(list_) : nullptr) {
        for (int column = 0; column < header->count(); ++column)
            widths.append(header->sectionSize(column));
    }
    return widths;
}

void ConversionPage::setRegisteredColumnWidths(const QList<int>& widths) {
    QHeaderView* header = list_ ? viewHeader(list_) : nullptr;
    if (!header)
        return;
    const int columns = std::min(int(widths.size()), header->count());
    for (int column = 0; column < columns; ++column)
        header->resizeSection(column, std::max(0, widths[column]));
}

void ConversionPage::loadSelectedRow(QAbstractItemView* list) {
    const QAbstractItemModel* model = list ? list->model() : nullptr;
    const int row = list ? selectedListRow(list) : -1;
    if (!model || row < 0)
        return;
    // Column 0 is the registered name, the item's values follow.
    QStringList values;
    for (int column = 1; column < model->columnCount(); ++column)
        values.append(model->index(row, column).data().toString());
    showStep(StepOfRegisteredItem(stepKind(), values), StepOrigin::Registered);
}

// --- builders ------------------------------------------------------------------

QWidget* ConversionPage::createSamplePanel(const QString& panelName, const QString& labelName) {
    auto* panel = new QWidget(this);
    panel->setObjectName(panelName);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("サンプル"), panel);
    label->setObjectName(labelName);
    label->setBuddy(sample_);
    layout->addWidget(label);
    layout->addWidget(sample_, 1);
    return panel;
}

QComboBox* ConversionPage::createHistoryCombo(const QString& name) {
    auto* combo = new QComboBox(this);
    combo->setObjectName(name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->setMaxVisibleItems(20);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    combo->installEventFilter(this);
    combo->lineEdit()->installEventFilter(this);
    historyCombos_.append(combo);
    // A text typed, chosen or loaded ends apply state, also where the
    // combo box did not get the focus for it.
    connect(combo, &QComboBox::editTextChanged, this, &ConversionPage::NotButtonEnter);
    connect(combo, &QComboBox::activated, this, &ConversionPage::NotButtonEnter);
    return combo;
}

void ConversionPage::fillHistory(QComboBox* combo, const QStringList& items) {
    const QString text = combo->currentText();
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

QLineEdit* ConversionPage::historyEdit(QObject* watched) const {
    for (QComboBox* combo : historyCombos_) {
        if (watched == combo || watched == combo->lineEdit())
            return combo->lineEdit();
    }
    return nullptr;
}

void ConversionPage::watchEnter(QWidget* widget) {
    QList<QWidget*> widgets = widget->findChildren<QWidget*>();
    widgets.prepend(widget);
    for (QWidget* w : widgets) {
        w->installEventFilter(this);
        enterWidgets_.append(w);
    }
}

void ConversionPage::watchSharedKeys(QWidget* widget) {
    widget->installEventFilter(this);
    sharedKeyWidgets_.append(widget);
}

void ConversionPage::keepSelection(QLineEdit* edit, QWidget* focusOwner) {
    // The edit (or the combo box it belongs to) loses the focus before the
    // edit drops its selection: the selection is kept then.
    focusOwner->installEventFilter(this);
    keptOwners_.insert(focusOwner, edit);
    if (focusOwner != edit) {
        edit->installEventFilter(this);
        keptOwners_.insert(edit, edit);
    }
    // A text set while the edit has no focus makes the kept selection void.
    connect(edit, &QLineEdit::textChanged, this, [this, edit] {
        if (!edit->hasFocus())
            kept_.remove(edit);
    });
}

void ConversionPage::restoreSelection(QLineEdit* edit) {
    if (edit->hasFocus())
        return;
    const KeptSelection kept = kept_.take(edit);
    if (kept.start >= 0 && kept.length > 0 && kept.start + kept.length <= edit->text().size())
        edit->setSelection(kept.start, kept.length);
}

// --- events --------------------------------------------------------------------

bool ConversionPage::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        if (watched == button_)
            buttonModifiers_ = static_cast<QMouseEvent*>(event)->modifiers();
        break;
    case QEvent::KeyRelease:
        if (watched == button_)
            buttonModifiers_ = static_cast<QKeyEvent*>(event)->modifiers();
        break;
    case QEvent::MouseButtonDblClick:
        if (QLineEdit* edit = historyEdit(watched)) {
            DropDownHistory(edit, qobject_cast<QComboBox*>(edit->parentWidget()));
            return true;
        }
        break;
    case QEvent::Wheel:
        // The wheel does not step through a history.
        if (historyEdit(watched))
            return true;
        break;
    case QEvent::FocusOut:
        if (QLineEdit* edit = keptOwners_.value(watched); edit && edit->hasSelectedText())
            kept_.insert(edit, KeptSelection{edit->selectionStart(), int(edit->selectedText().size())});
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == button_) {
            buttonModifiers_ = key->modifiers();
            if (isEnter(key)) {
                button_->click();
                return true;
            }
        }
        if (QLineEdit* edit = historyEdit(watched)) {
            if (isEnter(key)) {
                focusPageButton();
                return true;
            }
            const bool alt = key->modifiers() & Qt::AltModifier;
            if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::ControlModifier) && !alt) {
                DropDownHistory(edit, qobject_cast<QComboBox*>(edit->parentWidget()));
                return true;
            }
            // Only the list steps through the history, not the edit's arrows.
            if (!alt && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                         key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown))
                return true;
            break;
        }
        // Keys typed into the editor of a name being renamed in place reach
        // the list as well; the view handles them itself (Enter ends the
        // edit there), and they neither load the row nor act as the work
        // list's keys.
        if (watched == list_ && QApplication::focusWidget() != list_)
            break;
        if (watched == list_ && isEnter(key)) {
            loadSelectedRow(list_);
            return true;
        }
        if (enterWidgets_.contains(watched) && isEnter(key)) {
            focusPageButton();
            return true;
        }
        if (sharedKeyWidgets_.contains(watched)) {
            int code = key->key();
            host_.cmnButtonWorkKeyDown(watched, code, key->modifiers());
            if (code == 0)
                return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
