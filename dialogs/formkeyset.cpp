#include "dialogs/formkeyset.h"

#include "engine/text/paths.h"
#include "engine/worklist/worklist.h"
#include "views/captiontablemodel.h"
#include "views/worklistmodel.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// What each tab offers: its caption, the text the key comes from, and its
// modes (a null caption: the tab has no such mode).
struct KeyTab {
    const char16_t* caption;
    KeySource source;
    std::array<const char16_t*, 3> modes;
    std::array<KeyMode, 3> keyModes;
};

const KeyTab KeyTabs[TFormKeySet::TabCount] = {
    {u"ファイルパス",
     KeySource::Path,
     {u"部分参照", u"親フルパス", u"親フォルダ名"},
     {KeyMode::Part, KeyMode::ParentPath, KeyMode::ParentName}},
    {u"  サイズ  ",
     KeySource::Size,
     {u"部分参照", nullptr, nullptr},
     {KeyMode::Part, KeyMode::Part, KeyMode::Part}},
    {u" 作成日時 ",
     KeySource::Created,
     {u"部分参照", u"日付", u"時刻"},
     {KeyMode::Part, KeyMode::Date, KeyMode::Time}},
    {u" 更新日時 ",
     KeySource::Modified,
     {u"部分参照", u"日付", u"時刻"},
     {KeyMode::Part, KeyMode::Date, KeyMode::Time}},
    {u"アクセス日時",
     KeySource::Accessed,
     {u"部分参照", u"日付", u"時刻"},
     {KeyMode::Part, KeyMode::Date, KeyMode::Time}},
    {u" ファイル名 ",
     KeySource::Name,
     {u"部分参照", u"ファイル名", u"拡張子"},
     {KeyMode::Part, KeyMode::BaseName, KeyMode::Extension}},
};

// The tab of a work-list column that can carry a sort mark.
int tabOfColumn(int column) {
    switch (column) {
    case WorkListModel::ColumnPath:
        return 0;
    case WorkListModel::ColumnSize:
        return 1;
    case WorkListModel::ColumnCreated:
        return 2;
    case WorkListModel::ColumnModified:
        return 3;
    case WorkListModel::ColumnAccessed:
        return 4;
    case WorkListModel::ColumnName:
        return 5;
    default:
        return 0;
    }
}

// Where the key of `mode` lies in the sample text: start and length.
std::pair<int, int> selectionOf(const QString& text, KeyMode mode) {
    switch (mode) {
    case KeyMode::ParentPath:
        return {0, int(ParentDir(text).size())};
    case KeyMode::ParentName: {
        const QString parent = ParentDir(text);
        const int from = int(parent.lastIndexOf(u'/')) + 1;
        return {from, int(parent.size()) - from};
    }
    case KeyMode::Date:
        return {0, 10};
    case KeyMode::Time:
        return {11, 8};
    case KeyMode::BaseName:
        return {0, int(nameBase(text).size())};
    case KeyMode::Extension: {
        const int length = int(nameExtension(text).size());
        return {int(text.size()) - length, length};
    }
    case KeyMode::Part:
        break;
    }
    return {0, 0};
}

// A sample field whose selection stays shown when the focus leaves it (the
// line edit would drop it), so that every tab shows its key at all times.
class SampleEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusOutEvent(QFocusEvent* event) override {
        const int start = selectionStart();
        const int length = selectionLength();
        QLineEdit::focusOutEvent(event);
        if (start >= 0)
            setSelection(start, length);
    }
};

} // namespace

TFormKeySet::TFormKeySet(QWidget* owner, WorkListState& work, int sampleRow, int sortedColumn)
    : QDialog(owner)
    , work_(work) {
    setWindowTitle(QStringLiteral("自動キー指定"));
    setProperty("helpContext", 212);
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget;
    layout->addWidget(PageControl);

    const int sample = work_.count() == 0 ? -1 : std::clamp(sampleRow, 0, work_.count() - 1);
    for (int t = 0; t < TabCount; ++t) {
        const KeyTab& layout = KeyTabs[t];
        Tab& tab = tabs[size_t(t)];
        tab.text = sample < 0 ? QString() : KeySourceText(work_, sample, layout.source);
        auto* page = new QWidget;
        PageControl->addTab(page, QString::fromUtf16(layout.caption));
        auto* grid = new QGridLayout(page);
        auto* sampleLabel = new QLabel(QStringLiteral("サンプル"));
        tab.sample = new SampleEdit(tab.text);
        tab.sample->setReadOnly(true);
        sampleLabel->setBuddy(tab.sample);
        grid->addWidget(sampleLabel, 0, 0, 1, 4);
        grid->addWidget(tab.sample, 1, 0, 1, 4);

        // The start and the length run within the sample's length; an empty
        // sample leaves both at 0.
        const int maximum = std::max(int(tab.text.size()) - 1, 0);
        auto* startLabel = new QLabel(QStringLiteral("先頭"));
        tab.start = new QSpinBox;
        tab.start->setRange(-maximum, maximum);
        tab.start->setAlignment(Qt::AlignRight);
        startLabel->setBuddy(tab.start);
        auto* lengthLabel = new QLabel(QStringLiteral("長さ"));
        tab.length = new QSpinBox;
        tab.length->setRange(-maximum, maximum);
        tab.length->setAlignment(Qt::AlignRight);
        lengthLabel->setBuddy(tab.length);
        const int spinWidth = tab.start->fontMetrics().horizontalAdvance(QStringLiteral("-0000")) + 40;
        tab.start->setMinimumWidth(spinWidth);
        tab.length->setMinimumWidth(spinWidth);
        grid->addWidget(startLabel, 2, 0);
        grid->addWidget(tab.start, 2, 1);
        grid->addWidget(lengthLabel, 3, 0);
        grid->addWidget(tab.length, 3, 1);

        auto* modeBox = new QVBoxLayout;
        for (int m = 0; m < 3; ++m) {
            if (!layout.modes[size_t(m)])
                continue;
            tab.modes[size_t(m)] = new QRadioButton(QString::fromUtf16(layout.modes[size_t(m)]));
            modeBox->addWidget(tab.modes[size_t(m)]);
            connect(tab.modes[size_t(m)], &QRadioButton::toggled, this, [this, t](bool on) {
                if (on)
                    modeChanged(t);
            });
        }
        tab.modes[0]->setChecked(true);
        grid->addLayout(modeBox, 2, 2, 2, 2);
        grid->setColumnStretch(3, 1);
        grid->setRowStretch(4, 1);
        connect(tab.start, &QSpinBox::valueChanged, this, [this, t] { ShowKeyPartSample(t); });
        connect(tab.length, &QSpinBox::valueChanged, this, [this, t] { ShowKeyPartSample(t); });
        ShowKeyPartSample(t);
    }
    PageControl->setCurrentIndex(sortedColumn >= 0 ? tabOfColumn(sortedColumn) : 0);
    // The sample in front has the focus, so that its selected key shows.
    tabs[size_t(PageControl->currentIndex())].sample->setFocus();
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int t) {
        if (t >= 0 && t < TabCount)
            tabs[size_t(t)].sample->setFocus();
    });

    CheckBoxAdd = new QCheckBox(QStringLiteral("追加"));
    auto* buttons = new QDialogButtonBox;
    ButtonOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ButtonCancel = buttons->addButton(QStringLiteral("CANCEL"), QDialogButtonBox::RejectRole);
    ButtonOk->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBoxAdd);
    bottom->addStretch();
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    connect(ButtonOk, &QPushButton::clicked, this, &TFormKeySet::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });
    PageControl->setUsesScrollButtons(false);
    setFixedSize(sizeHint().expandedTo(QSize(PageControl->tabBar()->sizeHint().width() + 40, 0)));
}

int TFormKeySet::sortedColumnOf(const CaptionTableModel& model) {
    for (int column : {int(WorkListModel::ColumnPath), int(WorkListModel::ColumnSize),
                       int(WorkListModel::ColumnCreated), int(WorkListModel::ColumnModified),
                       int(WorkListModel::ColumnAccessed), int(WorkListModel::ColumnName)}) {
        const QString caption = model.caption(column);
        if (caption.startsWith(QStringLiteral("+ ")) || caption.startsWith(QStringLiteral("- ")) ||
            caption.endsWith(QStringLiteral(" +")) || caption.endsWith(QStringLiteral(" -")))
            return column;
    }
    return -1;
}

KeyChoice TFormKeySet::choice() const {
    const int t = PageControl->currentIndex();
    const Tab& tab = tabs[size_t(t)];
    KeyChoice c;
    c.source = KeyTabs[t].source;
    for (int m = 0; m < 3; ++m) {
        if (tab.modes[size_t(m)] && tab.modes[size_t(m)]->isChecked())
            c.mode = KeyTabs[t].keyModes[size_t(m)];
    }
    c.start = tab.start->value();
    c.length = tab.length->value();
    return c;
}

void TFormKeySet::ShowKeyPartSample(int t) {
    Tab& tab = tabs[size_t(t)];
    const int n = int(tab.text.size());
    const int m = std::max(n - 1, 0);
    const int s = tab.start->value();
    // The length's range follows the start; the current length is pulled in.
    int low = -m;
    int high = m;
    if (s < 0) {
        low = s + 1;
        high = -s - 1;
    } else if (s > 0) {
        low = -(m - s);
        high = m - s;
    }
    {
        const QSignalBlocker blocker(tab.length);
        tab.length->setRange(std::min(low, high), std::max(low, high));
    }
    const int l = tab.length->value();
    const int from = s < 0 ? n + s : s;
    const int count = l > 0 ? l : l < 0 ? n + l - from : n - from;
    tab.sample->setSelection(std::clamp(from, 0, n), std::clamp(count, 0, std::max(n - from, 0)));
}

void TFormKeySet::modeChanged(int t) {
    Tab& tab = tabs[size_t(t)];
    const KeyMode mode = [&] {
        for (int m = 0; m < 3; ++m) {
            if (tab.modes[size_t(m)] && tab.modes[size_t(m)]->isChecked())
                return KeyTabs[t].keyModes[size_t(m)];
        }
        return KeyMode::Part;
    }();
    const bool part = mode == KeyMode::Part;
    tab.start->setEnabled(part);
    tab.length->setEnabled(part);
    if (part) {
        ShowKeyPartSample(t);
        return;
    }
    const auto [from, count] = selectionOf(tab.text, mode);
    tab.sample->setSelection(from, count);
}

void TFormKeySet::ButtonOkClick() {
    MarkGroups(work_, choice(), CheckBoxAdd->isChecked());
    done(1);
}
