#include "dialogs/formsetup.h"

#include "engine/text/inidocument.h"
#include "widgets/filedialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

constexpr QChar WideSpace = QChar(0x3000);

QWidget* page(QTabWidget* tabs, const QString& caption) {
    auto* w = new QWidget;
    tabs->addTab(w, caption);
    return w;
}

} // namespace

// ---------------------------------------------------------------------------
// The sample

MarkSample::MarkSample(QWidget* parent)
    : QPlainTextEdit(parent) {
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    document()->setDocumentMargin(5);
    setPlainText(QStringLiteral("□□□\n□") + WideSpace + QStringLiteral("□\n□□□"));
    // Centred lines, as the sample shows a square of squares.
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
    const QFontMetrics metrics(font());
    setFixedHeight(metrics.lineSpacing() * 3 + 2 * 5 + 6);
}

void MarkSample::setMarkOffset(int x, int y) {
    x_ = x;
    y_ = y;
    viewport()->update();
}

QRect MarkSample::markRect(int position) const {
    QTextCursor cursor(document());
    cursor.setPosition(position);
    const QRect caret = cursorRect(cursor);
    const int width = QFontMetrics(font()).horizontalAdvance(WideSpace);
    return QRect(caret.left() + x_, caret.top() + y_, width, caret.height());
}

void MarkSample::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    QPainter painter(viewport());
    // Marks moved beyond the text area are cut off at its edge.
    const int margin = int(document()->documentMargin());
    painter.setClipRect(viewport()->rect().adjusted(margin, margin, -margin, -margin));
    painter.setPen(QColor(0, 0, 255));
    painter.setFont(font());
    const QString text = toPlainText();
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != WideSpace)
            continue;
        const QRect rect = markRect(i);
        painter.fillRect(rect, palette().base());
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("■"));
    }
}

// ---------------------------------------------------------------------------
// The dialog

TFormSetup::TFormSetup(QWidget* owner, const AppOptions& options, const QString& settingsPath,
                       const ShortcutPlaces& places)
    : QDialog(owner)
    , options_(options)
    , settingsPath_(settingsPath)
    , places_(places) {
    setWindowTitle(QStringLiteral("動作環境"));
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget;
    layout->addWidget(PageControl);

    // 全般
    QWidget* general = page(PageControl, QStringLiteral(" 全 般 "));
    auto* generalLayout = new QVBoxLayout(general);
    CheckBoxOpDesktop = new QCheckBox(QStringLiteral("デスクトップにショートカット作成"));
    CheckBoxOpSend = new QCheckBox(QStringLiteral("「送る」 メニューに追加"));
    CheckBoxOpSend->setToolTip(
        QStringLiteral("ファイルマネージャの「アプリケーションで開く」に KALDRO を加えます"));
    CheckBoxOpMaskDef = new QCheckBox(QStringLiteral("起動時にファイル選択マスクをデフォルト設定"));
    CheckBoxOpChkExe = new QCheckBox(QStringLiteral("チェックでエラー無しなら続けてリネーム実行"));
    for (QCheckBox* box : {CheckBoxOpDesktop, CheckBoxOpSend, CheckBoxOpMaskDef, CheckBoxOpChkExe})
        generalLayout->addWidget(box);
    generalLayout->addStretch();

    // 編集
    QWidget* edit = page(PageControl, QStringLiteral(" 編 集 "));
    auto* editLayout = new QGridLayout(edit);
    CheckBoxEditListViewF = new QCheckBox(QStringLiteral("直接編集はファイル名のみ対象"));
    editLayout->addWidget(CheckBoxEditListViewF, 0, 0, 1, 3);
    auto* editorLabel = new QLabel(QStringLiteral("外部テキストエディタ"));
    CheckBoxEditorF = new QCheckBox(QStringLiteral("ファイル名のみ"));
    editLayout->addWidget(editorLabel, 1, 0);
    editLayout->addWidget(CheckBoxEditorF, 1, 1, 1, 2, Qt::AlignRight);
    LabeledEditEditor = new QLineEdit;
    LabeledEditEditor->setPlaceholderText(QStringLiteral("（デスクトップの既定のエディタ）"));
    editorLabel->setBuddy(LabeledEditEditor);
    ButtonEditor = new QPushButton(QStringLiteral(".."));
    ButtonEditor->setAccessibleName(QStringLiteral("エディタを選ぶ"));
    ButtonEditor->setFixedWidth(ButtonEditor->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 12);
    editLayout->addWidget(LabeledEditEditor, 2, 0, 1, 2);
    editLayout->addWidget(ButtonEditor, 2, 2);
    auto* delimiterLabel = new QLabel(QStringLiteral("単語区切り文字"));
    LabeledEditDelimiter = new QLineEdit;
    delimiterLabel->setBuddy(LabeledEditDelimiter);
    editLayout->addWidget(delimiterLabel, 3, 0, 1, 3);
    editLayout->addWidget(LabeledEditDelimiter, 4, 0, 1, 3);
    editLayout->setRowStretch(5, 1);

    // 展開
    QWidget* archive = page(PageControl, QStringLiteral(" 展 開 "));
    auto* archiveLayout = new QVBoxLayout(archive);
    CheckBoxArcBackup = new QCheckBox(QStringLiteral("アーカイブのバックアップファイルを作成"));
    auto* backupGroup = new QGroupBox;
    auto* backupLayout = new QVBoxLayout(backupGroup);
    CheckBoxArcBackup1 = new QCheckBox(QStringLiteral("最初に作成したバックアップのみ残す"));
    backupLayout->addWidget(CheckBoxArcBackup1);
    CheckBoxArcDirOpen = new QCheckBox(QStringLiteral("Shiftキー押下による展開起動の処理を逆にする"));
    archiveLayout->addWidget(CheckBoxArcBackup);
    archiveLayout->addWidget(backupGroup);
    archiveLayout->addWidget(CheckBoxArcDirOpen);
    archiveLayout->addStretch();

    // スクリプト
    QWidget* script = page(PageControl, QStringLiteral("スクリプト"));
    auto* scriptLayout = new QVBoxLayout(script);
    auto* GroupBoxScr = new QGroupBox(QStringLiteral("エディタの調整"));
    auto* scrLayout = new QGridLayout(GroupBoxScr);
    auto* hint = new QLabel(QStringLiteral("中央の■の\n表示位置を\n調整します"));
    RichEditScr = new MarkSample;
    RichEditScr->setFixedWidth(RichEditScr->fontMetrics().horizontalAdvance(QStringLiteral("□□□□□")) + 10);
    auto* xLabel = new QLabel(QStringLiteral("横"));
    UpDownScrX = new QSpinBox;
    UpDownScrX->setRange(-AppOptions::MarkOffsetLimit, AppOptions::MarkOffsetLimit);
    xLabel->setBuddy(UpDownScrX);
    auto* yLabel = new QLabel(QStringLiteral("縦"));
    UpDownScrY = new QSpinBox;
    UpDownScrY->setRange(-AppOptions::MarkOffsetLimit, AppOptions::MarkOffsetLimit);
    UpDownScrY->setToolTip(QStringLiteral("上向きの矢印で■が上に移動します"));
    yLabel->setBuddy(UpDownScrY);
    PanelScr = new QLabel(QStringLiteral("0,0"));
    PanelScr->setFrameShape(QFrame::StyledPanel);
    PanelScr->setAlignment(Qt::AlignCenter);
    PanelScr->setMinimumWidth(PanelScr->fontMetrics().horizontalAdvance(QStringLiteral("-8,-8")) + 12);
    CheckBoxSelDown = new QCheckBox(QStringLiteral("行選択(Shift+↓)の補正"));
    scrLayout->addWidget(hint, 0, 0, 2, 1);
    scrLayout->addWidget(RichEditScr, 0, 1, 2, 1);
    scrLayout->addWidget(xLabel, 0, 2);
    scrLayout->addWidget(UpDownScrX, 0, 3);
    scrLayout->addWidget(yLabel, 1, 2);
    scrLayout->addWidget(UpDownScrY, 1, 3);
    scrLayout->addWidget(PanelScr, 0, 4, 2, 1);
    scrLayout->addWidget(CheckBoxSelDown, 2, 0, 1, 5);
    CheckBoxUseSafe = new QCheckBox(QStringLiteral("安全な実行(UseSafeSubset)"));
    scriptLayout->addWidget(GroupBoxScr);
    scriptLayout->addWidget(CheckBoxUseSafe);
    scriptLayout->addStretch();

    // Unicode
    QWidget* unicode = page(PageControl, QStringLiteral("Unicode"));
    auto* unicodeLayout = new QVBoxLayout(unicode);
    auto* RadioGroupUniChkSJIS = new QGroupBox(QStringLiteral("ShiftJIS 表示不可チェック"));
    auto* radioLayout = new QHBoxLayout(RadioGroupUniChkSJIS);
    const QString radioCaptions[3] = {QStringLiteral("なし"), QStringLiteral("エラー"),
                                      QStringLiteral("警告")};
    for (int i = 0; i < 3; ++i) {
        RadioUniChkSJIS[i] = new QRadioButton(radioCaptions[i]);
        radioLayout->addWidget(RadioUniChkSJIS[i]);
    }
    unicodeLayout->addWidget(RadioGroupUniChkSJIS);
    unicodeLayout->addStretch();

    auto* buttons = new QDialogButtonBox;
    ButtonOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ButtonCancel = buttons->addButton(QStringLiteral("CANCEL"), QDialogButtonBox::RejectRole);
    ButtonOk->setDefault(true);
    ButtonOk->setEnabled(false);
    layout->addWidget(buttons);
    connect(ButtonOk, &QPushButton::clicked, this, &TFormSetup::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });

    // Fill the controls.
    CheckBoxOpMaskDef->setChecked(options_.MaskDef);
    CheckBoxOpChkExe->setChecked(options_.ChkExe);
    CheckBoxEditListViewF->setChecked(options_.EditLVF);
    LabeledEditEditor->setText(options_.Editor);
    CheckBoxEditorF->setChecked(options_.EditorF);
    LabeledEditDelimiter->setText(options_.Delimiter);
    CheckBoxArcBackup->setChecked(options_.ArcBackup > 0);
    CheckBoxArcBackup1->setChecked(options_.ArcBackup == 2);
    CheckBoxArcBackup1->setEnabled(options_.ArcBackup > 0);
    CheckBoxArcDirOpen->setChecked(options_.ArcDirOpen);
    UpDownScrX->setValue(options_.ScrX);
    UpDownScrY->setValue(-options_.ScrY);
    RichEditScr->setMarkOffset(options_.ScrX, options_.ScrY);
    PanelScr->setText(QStringLiteral("%1,%2").arg(options_.ScrX).arg(options_.ScrY));
    CheckBoxSelDown->setChecked(options_.SelDown);
    CheckBoxUseSafe->setChecked(options_.UseSafe);
    RadioUniChkSJIS[std::clamp(options_.ChkSJIS, 0, 2)]->setChecked(true);

    // A shortcut counts as ours only when it starts this program; one that
    // starts something else is left alone.
    desktopLinkWasOurs_ = isShortcutTo(places_.desktopEntry(), places_.programPath);
    sendToLinkWasOurs_ = isShortcutTo(places_.applicationsEntry(), places_.programPath);
    CheckBoxOpDesktop->setChecked(desktopLinkWasOurs_);
    CheckBoxOpSend->setChecked(sendToLinkWasOurs_);

    for (QCheckBox* box :
         {CheckBoxOpDesktop, CheckBoxOpSend, CheckBoxOpMaskDef, CheckBoxOpChkExe, CheckBoxEditListViewF,
          CheckBoxEditorF, CheckBoxArcBackup1, CheckBoxArcDirOpen, CheckBoxSelDown, CheckBoxUseSafe})
        connect(box, &QCheckBox::toggled, this, &TFormSetup::cmnOptChange);
    for (QRadioButton* radio : RadioUniChkSJIS)
        connect(radio, &QRadioButton::toggled, this, &TFormSetup::cmnOptChange);
    connect(LabeledEditEditor, &QLineEdit::textChanged, this, &TFormSetup::cmnOptChange);
    connect(LabeledEditDelimiter, &QLineEdit::textChanged, this, &TFormSetup::cmnOptChange);
    connect(CheckBoxArcBackup, &QCheckBox::toggled, this, &TFormSetup::CheckBoxArcBackupClick);
    connect(UpDownScrX, &QSpinBox::valueChanged, this, &TFormSetup::scrChanged);
    connect(UpDownScrY, &QSpinBox::valueChanged, this, &TFormSetup::scrChanged);
    connect(ButtonEditor, &QPushButton::clicked, this, &TFormSetup::ButtonEditorClick);
    // Each page has its own help context (201 to 205); the window takes the
    // chosen page's.
    setProperty("helpContext", 201);
    connect(PageControl, &QTabWidget::currentChanged, this,
            [this](int page) { setProperty("helpContext", 201 + page); });

    // Every tab in sight: the dialog is at least as wide as the tab row.
    PageControl->setUsesScrollButtons(false);
    setFixedSize(sizeHint().expandedTo(QSize(PageControl->tabBar()->sizeHint().width() + 40, 0)));
}

void TFormSetup::armOk() {
    okArmed_ = true;
}

void TFormSetup::setUseSafe(bool on) {
    const bool armed = okArmed_;
    okArmed_ = false;
    CheckBoxUseSafe->setChecked(on);
    okArmed_ = armed;
}

bool TFormSetup::useSafe() const {
    return CheckBoxUseSafe->isChecked();
}

void TFormSetup::cmnOptChange() {
    if (okArmed_)
        ButtonOk->setEnabled(true);
}

void TFormSetup::CheckBoxArcBackupClick() {
    CheckBoxArcBackup1->setEnabled(CheckBoxArcBackup->isChecked());
    cmnOptChange();
}

void TFormSetup::scrChanged() {
    // The vertical up-down shows the offset negated: its up arrow moves the
    // mark up.
    const int x = UpDownScrX->value();
    const int y = -UpDownScrY->value();
    RichEditScr->setMarkOffset(x, y);
    PanelScr->setText(QStringLiteral("%1,%2").arg(x).arg(y));
    cmnOptChange();
}

void TFormSetup::ButtonEditorClick() {
    const QFileInfo current(LabeledEditEditor->text());
    QString folder = current.absolutePath();
    if (LabeledEditEditor->text().isEmpty() || !QFileInfo(folder).isDir())
        folder = QFileInfo(settingsPath_).absolutePath();
    const QString chosen = ChooseFileToOpen(this, QStringLiteral("外部テキストエディタ"),
                                            QFileInfo(folder, current.fileName()).filePath(),
                                            QStringLiteral("全てのファイル (*)"));
    if (chosen.isEmpty())
        return;
    if (!QFileInfo(chosen).isExecutable()) {
        warn(this, QStringLiteral("%1 は実行できるプログラムではありません").arg(chosen));
        return;
    }
    LabeledEditEditor->setText(chosen);
}

QString TFormSetup::applyShortcut(bool ticked, bool wasOurs, const QString& path, bool forFiles) {
    QString error;
    if (ticked) {
        if (!writeShortcut(path, places_.programPath, forFiles, &error))
            return QStringLiteral("ショートカット %1 を作成できませんでした: %2").arg(path, error);
    } else if (wasOurs) {
        if (!removeShortcut(path, &error))
            return QStringLiteral("ショートカット %1 を削除できませんでした: %2").arg(path, error);
    }
    return QString();
}

void TFormSetup::ButtonOkClick() {
    options_.MaskDef = CheckBoxOpMaskDef->isChecked();
    options_.ChkExe = CheckBoxOpChkExe->isChecked();
    options_.EditLVF = CheckBoxEditListViewF->isChecked();
    // Blanks typed around the path would be taken as part of the program's name.
    options_.Editor = LabeledEditEditor->text().trimmed();
    options_.EditorF = CheckBoxEditorF->isChecked();
    options_.Delimiter = LabeledEditDelimiter->text();
    options_.ArcBackup = !CheckBoxArcBackup->isChecked() ? 0 : CheckBoxArcBackup1->isChecked() ? 2 : 1;
    options_.ArcDirOpen = CheckBoxArcDirOpen->isChecked();
    options_.ScrX = RichEditScr->markOffsetX();
    options_.ScrY = RichEditScr->markOffsetY();
    options_.SelDown = CheckBoxSelDown->isChecked();
    options_.UseSafe = CheckBoxUseSafe->isChecked();
    for (int i = 0; i < 3; ++i) {
        if (RadioUniChkSJIS[i]->isChecked())
            options_.ChkSJIS = i;
    }

    // A shortcut that fails is reported; the options are stored all the same.
    QStringList problems;
    for (const QString& problem :
         {applyShortcut(CheckBoxOpDesktop->isChecked(), desktopLinkWasOurs_, places_.desktopEntry(), false),
          applyShortcut(CheckBoxOpSend->isChecked(), sendToLinkWasOurs_, places_.applicationsEntry(),
                        true)}) {
        if (!problem.isEmpty())
            problems.append(problem);
    }
    QString error;
    if (!EditSettingsFile(
            settingsPath_, [this](IniDocument& doc) { writeAppOptions(doc, options_); }, &error))
        problems.append(
            QStringLiteral("設定ファイル %1 に書き込めませんでした: %2").arg(settingsPath_, error));
    if (!problems.isEmpty())
        warn(this, problems.join(u'\n'));
    done(1);
}
