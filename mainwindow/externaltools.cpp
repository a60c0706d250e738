#include "mainwindow/externaltools.h"

#include "dialogs/formtoolreg.h"
#include "engine/text/temptextfile.h"
#include "engine/text/textcodec.h"
#include "engine/worklist/externallines.h"
#include "engine/worklist/worklist.h"
#include "mainwindow/externalrun.h"
#include "mainwindow/mainglobals.h"
#include "widgets/windowroutines.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>

// While a guard lives an external program and its read-back are in
// progress: commands and closing are refused, hand-overs and drops wait
// until the last guard has gone.
class ExternalRunGuard {
public:
    explicit ExternalRunGuard(ExternalTools& tools)
        : tools_(tools) {
        ++tools_.depth_;
    }
    ~ExternalRunGuard() {
        if (--tools_.depth_ == 0)
            tools_.host_.externalRunsEnded();
    }
    ExternalRunGuard(const ExternalRunGuard&) = delete;
    ExternalRunGuard& operator=(const ExternalRunGuard&) = delete;

private:
    ExternalTools& tools_;
};

ExternalTools::ExternalTools(QWidget& window, ExternalToolsHost& host, const AppOptions& options,
                             QList<ToolSetting>& tools, const QString& iniPath)
    : QObject(&window)
    , window_(window)
    , host_(host)
    , options_(options)
    , tools_(tools)
    , iniPath_(iniPath) {}

void ExternalTools::buildMenu(QMenu* editMenu) {
    MenuEdit_Tool = editMenu->addMenu(QStringLiteral("外部ツール(&T)"));
    MenuEdit_Tool->setObjectName(QStringLiteral("MenuEdit_Tool"));
    toolSeparator_ = MenuEdit_Tool->addSeparator();
    MenuEdit_ToolReg = MenuEdit_Tool->addAction(QStringLiteral("登録(&R)"));
    MenuEdit_ToolReg->setObjectName(QStringLiteral("MenuEdit_ToolReg"));
    connect(MenuEdit_ToolReg, &QAction::triggered, this, &ExternalTools::MenuEdit_ToolRegClick);
}

ExternalRunResult ExternalTools::runExternal(const ExternalCommand& command) {
    const ExternalRunGuard guard(*this);
    window_.setEnabled(false);
    const ExternalRunResult result = RunProgram(command);
    window_.setEnabled(true);
    ForceForeground(&window_);
    if (!result.started)
        host_.showMessage(ExternalRunErrorText(command, result));
    return result;
}

bool ExternalTools::RunExternalAndWait(const QString& program, const QStringList& arguments, bool hidden) {
    return runExternal(ExternalCommand{program, arguments, hidden}).started;
}

void ExternalTools::askEditDone() {
    const QString text = QStringLiteral("編集が終わったら OK を押してください");
    if (EditDoneQuestion) {
        EditDoneQuestion(text);
        return;
    }
    QMessageBox::information(&window_, ProgramTitle.toString(), text, QMessageBox::Ok);
}

bool ExternalTools::EditInExternalEditor(QStringList& lines) {
    const ExternalRunGuard guard(*this);
    const TempTextFile file(TempTextPath);
    QString error;
    if (!file.save(lines, &error)) {
        host_.showMessage(error);
        return false;
    }
    const QString program = options_.Editor.isEmpty() ? DefaultEditorProgram() : options_.Editor;
    const ExternalRunResult run = runExternal(ExternalCommand{program, {TempTextPath}, false});
    if (!run.started)
        return false;
    if (run.elapsedMs < QuickReturnMs) {
        QByteArray now;
        if (file.readBytes(&now) && now == encodeLines(lines))
            askEditDone();
    }
    QStringList edited;
    if (!file.load(&edited, &error)) {
        host_.showMessage(error);
        return false;
    }
    lines = edited;
    return true;
}

void ExternalTools::applyReadBack(const QStringList& lines, bool nameOnly) {
    const WorkReadBack result = WorkExternalReadBack(host_.workList(), lines, nameOnly);
    if (result.refused()) {
        host_.showMessage(
            ExternalLinesCountRefusal(result.received, result.expected, QStringLiteral("名前")));
        return;
    }
    if (result.changed > 0)
        host_.namesReadBack();
}

void ExternalTools::MenuEdit_EditorClick() {
    if (host_.commandsRefused() || host_.workList().count() == 0)
        return;
    host_.commitNameEditor();
    QStringList lines = WorkExternalLines(host_.workList(), options_.EditorF);
    if (const QString refusal = WorkExternalLinesRefusal(lines); !refusal.isEmpty()) {
        host_.showMessage(refusal);
        return;
    }
    if (!EditInExternalEditor(lines))
        return;
    applyReadBack(lines, options_.EditorF);
    host_.showWorkList(true);
}

void ExternalTools::MenuTool_CmnClick(int tool) {
    if (host_.commandsRefused() || host_.workList().count() == 0 || tool < 0 || tool >= tools_.size())
        return;
    host_.commitNameEditor();
    const ExternalRunGuard guard(*this);
    const ToolSetting setting = tools_.at(tool);
    const QStringList lines = WorkExternalLines(host_.workList(), setting.NameOnly);
    if (const QString refusal = WorkExternalLinesRefusal(lines); !refusal.isEmpty()) {
        host_.showMessage(refusal);
        return;
    }
    const TempTextFile file(TempTextPath);
    QString error;
    if (setting.Clipboard) {
        QString text;
        for (const QString& line : lines)
            text += line + QStringLiteral("\r\n");
        QGuiApplication::clipboard()->setText(text);
    } else if (!file.save(lines, &error)) {
        host_.showMessage(error);
        return;
    }
    const QStringList arguments = ToolArguments(setting.Parameters, setting.Placeholder, TempTextPath);
    if (!runExternal(ExternalCommand{setting.Program, arguments, setting.Hidden}).started)
        return;
    QStringList back;
    if (setting.Clipboard) {
        back = splitLines(QGuiApplication::clipboard()->text());
    } else if (!file.load(&back, &error)) {
        host_.showMessage(error);
        return;
    }
    applyReadBack(back, setting.NameOnly);
    host_.showWorkList(false);
}

void ExternalTools::BuildToolMenu() {
    for (QAction* item : MenuEdit_Tool->actions()) {
        if (item == toolSeparator_ || item == MenuEdit_ToolReg)
            continue;
        MenuEdit_Tool->removeAction(item);
        item->deleteLater();
    }
    for (int i = 0; i < int(tools_.size()); ++i) {
        const ToolSetting& tool = tools_.at(i);
        auto* item = new QAction(tool.Name, MenuEdit_Tool);
        // An invisible tool keeps its number and its shortcut slot.
        item->setVisible(tool.Visible);
        if (i < 10)
            item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + (i + 1) % 10)));
        item->setData(i);
        connect(item, &QAction::triggered, this, [this, i] { MenuTool_CmnClick(i); });
        MenuEdit_Tool->insertAction(toolSeparator_, item);
    }
    host_.toolMenuChanged();
}

void ExternalTools::setToolsEnabled(bool enabled) {
    for (QAction* item : MenuEdit_Tool->actions()) {
        if (item != toolSeparator_ && item != MenuEdit_ToolReg)
            item->setEnabled(enabled);
    }
}

void ExternalTools::MenuEdit_ToolRegClick() {
    if (host_.commandsRefused())
        return;
    TFormToolReg dialog(&window_, tools_, iniPath_);
    if (dialog.exec() != 1)
        return;
    tools_ = dialog.tools();
    BuildToolMenu();
}
