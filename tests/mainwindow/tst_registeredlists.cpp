// The main window with its registered lists and group trees: a fresh
// install starts from the shipped starter data file, the lists are read at
// start-up and written at shut-down only when changed, and a page switch
// whose write fails is refused with a message. Files that cannot be saved
// at shut-down keep the window open until the user chooses; a session that
// ends from outside saves them without asking, in the fallback data folder
// when it must.

#include "engine/convert/stepdriver.h"
#include "engine/reglists/regsections.h"
#include "engine/text/appdirs.h"
#include "engine/text/inidocument.h"
#include "mainwindow/formmain.h"
#include "mainwindow/mainglobals.h"
#include "pages/macropage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

#include <memory>
#include <optional>

#include <sys/stat.h>

namespace {

// Answers the modal windows that come up, in order, each with its own
// action, while it lives.
class ModalAnswers {
public:
    explicit ModalAnswers(std::deque<std::function<void(QWidget*)>> actions)
        : actions_(std::move(actions)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == last_ || actions_.empty())
                return;
            last_ = modal;
            auto action = std::move(actions_.front());
            actions_.pop_front();
            action(modal);
        });
        timer_.start(10);
    }
    bool done() const { return actions_.empty(); }

private:
    std::deque<std::function<void(QWidget*)>> actions_;
    QPointer<QWidget> last_;
    QTimer timer_;
};

// Clicks the message box's button with this text, after `first`.
std::function<void(QWidget*)> click(const QString& text, std::function<void()> first = {}) {
    return [text, first](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        const QString asked = box->text();
        if (first)
            first();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == text) {
                button->click();
                QVERIFY2(asked.contains(QStringLiteral("まだ保存されていません")), qPrintable(asked));
                return;
            }
        }
        box->reject();
        QFAIL(qPrintable(text));
    };
}

} // namespace

class RegisteredListsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void freshInstallStartsFromTheStarterFile();
    void unreadableLinkedDataFileStartsFromTheStarterFile();
    void storedFilesThatAreNoFilesAreNeitherReadNorWritten();
    void listsAreReadAndWrittenBack();
    void largeDataFileIsReadBesideAProgressWindow();
    void inPlaceRenameCommitsOnceAndIsStored();
    void failedPageSwitchIsRefused();
    void failedSaveAtCloseKeepsTheWindowOpen_data();
    void failedSaveAtCloseKeepsTheWindowOpen();
    void failedSaveAtCloseSavesElsewhereOrLetsGo();
    void endedSessionSavesWithoutAsking();
    void endedSessionSavesInTheFallbackFolder();

private:
    QString exePath(const QString& name) const { return QDir(exeDir_->path()).filePath(name); }
    // The fallback data folder (under XDG_CONFIG_HOME) and a file in it.
    QString fallbackDir() const;
    QString fallbackPath(const QString& name) const { return QDir(fallbackDir()).filePath(name); }
    std::unique_ptr<TFormMain> startWindow();

    std::optional<QTemporaryDir> exeDir_;
    std::optional<QTemporaryDir> files_;
    QStringList messages_;
};

void RegisteredListsWindowTest::init() {
    exeDir_.emplace();
    files_.emplace();
    QVERIFY(exeDir_->isValid() && files_->isValid());
    messages_.clear();
    // The program's folder as the build lays it out: the plug-ins and the
    // starter data file beside the program.
    const QDir bin(QStringLiteral(KALDRO_BIN_DIR));
    for (const QString& name : {QStringLiteral("mac_KALDRO.so"), QStringLiteral("fil_KALDRO.so")})
        QVERIFY(QFile::link(bin.filePath(name), exePath(name)));
    QVERIFY(QFile::copy(bin.filePath(QStringLiteral("KALDRO.starter.dat")),
                        exePath(QStringLiteral("KALDRO.starter.dat"))));
    setExeDirOverride(exeDir_->path());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(files_->path()).filePath(QStringLiteral("config"))));
}

QString RegisteredListsWindowTest::fallbackDir() const {
    return QDir(files_->path()).filePath(QStringLiteral("config/KALDRO"));
}

void RegisteredListsWindowTest::cleanup() {
    setExeDirOverride(QString());
    files_.reset();
    exeDir_.reset();
}

std::unique_ptr<TFormMain> RegisteredListsWindowTest::startWindow() {
    auto form = std::make_unique<TFormMain>();
    form->MessageReporter = [this](const QString& text) { messages_.append(text); };
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    return form;
}

void RegisteredListsWindowTest::freshInstallStartsFromTheStarterFile() {
    const QString photo = QDir(files_->path()).filePath(QStringLiteral("photo.JPG"));
    {
        QFile file(photo);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    auto form = startWindow();
    QVERIFY(form);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));

    auto itemCount = [](const GroupTree& tree) {
        int items = 0;
        for (const GroupTreeGroup& group : tree.groups())
            items += int(group.items.size());
        return items;
    };
    QCOMPARE(form->groupTree(GroupTreeKind::Macro).groupCount(), 3);
    QCOMPARE(itemCount(form->groupTree(GroupTreeKind::Macro)), 10);
    QCOMPARE(form->groupTree(GroupTreeKind::Filter).groupCount(), 4);
    QCOMPARE(itemCount(form->groupTree(GroupTreeKind::Filter)), 14);

    // The starter became the user's own data file, in UTF-16.
    QFile data(exePath(QStringLiteral("KALDRO.dat")));
    QVERIFY(data.open(QIODevice::ReadOnly));
    QCOMPARE(data.read(2), QByteArray("\xFF\xFE"));
    IniDocument saved;
    QVERIFY(saved.load(data.fileName()));
    QCOMPARE(saved.readString(QStringLiteral("Macro"), QStringLiteral("DLL-C")), QStringLiteral("KALDRO,2"));

    // A macro format with the starter's letters converts a name.
    QVERIFY(form->OpenPaths({photo}, Qt::NoModifier));
    MacroHost& macros = form->macroHost();
    macros.MacroFree(true);
    macros.MacroParse(QStringLiteral("/N_/C<5,1,2>"), 0);
    macros.MacroParse(QStringLiteral("/E"), 1);
    form->ApplyStep(ckMacro);
    QCOMPARE(form->workList().currentName(0), QStringLiteral("photo_05.JPG"));
    QVERIFY(form->close());
}

void RegisteredListsWindowTest::unreadableLinkedDataFileStartsFromTheStarterFile() {
    // The data file lives in a synced folder, reached through a link, and
    // holds nothing readable.
    const QDir synced(files_->path());
    const QString target = synced.filePath(QStringLiteral("KALDRO.dat"));
    QByteArray noise;
    for (int i = 0; i < 3000; ++i)
        noise.append(char((i * 7919 + 13) % 251));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(noise);
    }
    QVERIFY(QFile::link(target, exePath(QStringLiteral("KALDRO.dat"))));
    const QString photo = synced.filePath(QStringLiteral("photo.JPG"));
    {
        QFile file(photo);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    auto form = startWindow();
    QVERIFY(form);
    QTRY_COMPARE(messages_.size(), 1);
    const QStringList kept =
        QDir(exeDir_->path()).entryList({QStringLiteral("KALDRO.dat.*.bak")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QVERIFY2(messages_.first().contains(exePath(kept.first())), qPrintable(messages_.first()));
    {
        QFile file(exePath(kept.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), noise);
    }

    // As a fresh install: the starter's letters and filters, saved through
    // the link into its target.
    QCOMPARE(form->groupTree(GroupTreeKind::Macro).groupCount(), 3);
    QCOMPARE(form->groupTree(GroupTreeKind::Filter).groupCount(), 4);
    QVERIFY(form->OpenPaths({photo}, Qt::NoModifier));
    MacroHost& macros = form->macroHost();
    macros.MacroFree(true);
    macros.MacroParse(QStringLiteral("/N_x"), 0);
    macros.MacroParse(QStringLiteral("/E"), 1);
    form->ApplyStep(ckMacro);
    QCOMPARE(form->workList().currentName(0), QStringLiteral("photo_x.JPG"));
    QVERIFY(QFileInfo(exePath(QStringLiteral("KALDRO.dat"))).isSymLink());
    IniDocument data;
    QVERIFY(data.load(target));
    QCOMPARE(data.readString(QStringLiteral("Macro"), QStringLiteral("DLL-N")), QStringLiteral("KALDRO,0"));

    // The close writes through the link too.
    form->registeredLists().table(RegMacro).appendItem(
        {QStringLiteral("保存"), {QStringLiteral("/N"), QString()}});
    QVERIFY(form->close());
    QVERIFY(QFileInfo(exePath(QStringLiteral("KALDRO.dat"))).isSymLink());
    QVERIFY(data.load(target));
    QCOMPARE(data.readString(QStringLiteral("MacroR"), QStringLiteral("R1C")), QStringLiteral("/保存/"));
    QCOMPARE(messages_.size(), 1);
}

void RegisteredListsWindowTest::storedFilesThatAreNoFilesAreNeitherReadNorWritten() {
    // A FIFO in the settings file's place, a folder in the data file's: the
    // start neither waits for a writer nor fails; nothing is written in
    // their places, at the start or at the close.
    const QString ini = exePath(QStringLiteral("KALDRO.ini"));
    const QString dat = exePath(QStringLiteral("KALDRO.dat"));
    QVERIFY(::mkfifo(QFile::encodeName(ini).constData(), 0600) == 0);
    QVERIFY(QDir().mkdir(dat));
    const QDir exe(exeDir_->path());
    const auto everything = [&exe] {
        return exe.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList before = everything();
    auto form = startWindow();
    QVERIFY(form);
    QTRY_COMPARE(messages_.size(), 1);
    QVERIFY2(messages_.first().contains(ini + QStringLiteral(": 通常のファイルではありません")) &&
                 messages_.first().contains(dat + QStringLiteral(": 通常のファイルではありません")),
             qPrintable(messages_.first()));
    // The defaults and the starter data, in memory only.
    QCOMPARE(form->groupTree(GroupTreeKind::Macro).groupCount(), 3);
    QCOMPARE(everything(), before);

    // The close cannot save them and asks, as for files it cannot read;
    // saved elsewhere, nothing is copied from them (a FIFO would hold the
    // copy up for ever), and both files are written there anew.
    const QString other = QDir(files_->path()).filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkdir(other));
    {
        ModalAnswers answers({click(QStringLiteral("別の場所に保存(&S)...")), [&](QWidget* modal) {
                                  auto* dialog = qobject_cast<QFileDialog*>(modal);
                                  QVERIFY(dialog);
                                  dialog->setDirectory(other);
                                  static_cast<QDialog*>(dialog)->accept();
                              }});
        QVERIFY(form->close());
        QVERIFY(answers.done());
    }
    QCOMPARE(everything(), before);
    struct stat st;
    QVERIFY(::lstat(QFile::encodeName(ini).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    QVERIFY(QFileInfo(dat).isDir());
    for (const QString& name : {QStringLiteral("KALDRO.ini"), QStringLiteral("KALDRO.dat")})
        QVERIFY(QFileInfo(QDir(other).filePath(name)).isFile());
    IniDocument settings;
    QVERIFY(settings.load(QDir(other).filePath(QStringLiteral("KALDRO.ini"))));
    QVERIFY(settings.sectionExists(QStringLiteral("Window")));
}

void RegisteredListsWindowTest::listsAreReadAndWrittenBack() {
    QFile::remove(exePath(QStringLiteral("KALDRO.starter.dat")));
    IniDocument data;
    data.setLines({"[Version]", "No=52", "[ReplaceR2]", "Count=1", "R1C=/置換/", "R1B=/a/", "R1A=/b/",
                   "R1O=FUL00", "[MultiR]", "R1=/m/", "Count1=0", "Count=1", "[Regular]", "G1Name=[数字]",
                   "G1Item1=\\d+ 数字,0", "G1Count=1", "Count=1"});
    QVERIFY(data.save(exePath(QStringLiteral("KALDRO.dat"))));
    IniDocument settings;
    settings.setLines({"[Version]", "No=52", "[PageR]", "Idx1=2", "[Window]", "RegExpand=-"});
    QVERIFY(settings.save(exePath(QStringLiteral("KALDRO.ini"))));
    QByteArray before;
    {
        QFile file(exePath(QStringLiteral("KALDRO.dat")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        before = file.readAll();
    }
    {
        auto form = startWindow();
        QVERIFY(form);
        RegisteredLists& lists = form->registeredLists();
        QCOMPARE(lists.CurrentSection(RegReplace), QStringLiteral("ReplaceR2"));
        QCOMPARE(lists.table(RegReplace).count(), 1);
        QCOMPARE(lists.table(RegReplace).item(0).values[2], QStringLiteral("FU-L00"));
        QCOMPARE(lists.tree(RegMulti).count(), 1);
        const GroupTree& regular = form->groupTree(GroupTreeKind::Regular);
        QCOMPARE(regular.group(0).items[0].text, QStringLiteral("\\d+ 数字"));
        QVERIFY(regular.isExpanded(0));
        QVERIFY(form->close());
    }
    // Nothing changed: the data file keeps its bytes.
    {
        QFile file(exePath(QStringLiteral("KALDRO.dat")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
    {
        auto form = startWindow();
        QVERIFY(form);
        RegisteredLists& lists = form->registeredLists();
        lists.table(RegReplace).setName(0, QStringLiteral("改名"));
        // A switch to another page writes the shown one and is kept.
        QVERIFY(form->registeredListCommands().PopupR_PClick(RegMulti, 4));
        QVERIFY(form->registeredListCommands().PopupR_CClick(RegMulti, 0));
        QCOMPARE(lists.tree(RegMulti).count(), 1);
        QVERIFY(form->close());
    }
    QVERIFY(messages_.isEmpty());
    QVERIFY(data.load(exePath(QStringLiteral("KALDRO.dat"))));
    QCOMPARE(data.readString(QStringLiteral("ReplaceR2"), QStringLiteral("R1C")), QStringLiteral("/改名/"));
    QCOMPARE(data.readString(QStringLiteral("ReplaceR2"), QStringLiteral("R1O")), QStringLiteral("FU-L00"));
    QCOMPARE(data.readString(QStringLiteral("MultiR4"), QStringLiteral("R1")), QStringLiteral("/m/"));
    QVERIFY(settings.load(exePath(QStringLiteral("KALDRO.ini"))));
    QCOMPARE(settings.readInteger(QStringLiteral("PageR"), QStringLiteral("Idx5"), 0), 4);
    QCOMPARE(settings.readString(QStringLiteral("Window"), QStringLiteral("RegExpand")), QStringLiteral("-"));
}

// A registered name renamed in place through the Macro page's list, as the
// user does it: a click on the selected row opens the editor, and Enter or a
// click elsewhere ends it. The view that owns the editor commits it once
// (Qt warns when another path commits it again), Enter neither loads the row
// nor leaves the list, and the names reach the data file.
// A data file of many megabytes is read while a progress window shows; the
// lists come out as from any other file.
void RegisteredListsWindowTest::largeDataFileIsReadBesideAProgressWindow() {
    QFile::remove(exePath(QStringLiteral("KALDRO.starter.dat")));
    constexpr int Procedures = 5000;
    const QString remark(2000, u'備');
    QList<RegisteredProcedure> procedures;
    for (int i = 1; i <= Procedures; ++i)
        procedures.append({QString::number(i), {{StepReplace, "a", "b", "FUL00", remark}}});
    IniDocument data;
    data.writeInteger(QStringLiteral("Version"), QStringLiteral("No"), 52);
    WriteMultiR(data, QStringLiteral("MultiR"), procedures);
    QVERIFY(data.save(exePath(QStringLiteral("KALDRO.dat"))));
    QVERIFY(QFileInfo(exePath(QStringLiteral("KALDRO.dat"))).size() > 16 * 1024 * 1024);

    // The window's events go on while the file is read: the timer sees the
    // progress window.
    QStringList shown;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&shown] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* progress = qobject_cast<QProgressDialog*>(widget); progress && progress->isVisible())
                shown.append(progress->labelText());
        }
    });
    watch.start(5);
    auto form = startWindow();
    watch.stop();
    QVERIFY(form);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.first(), QStringLiteral("データファイルを読み込んでいます…"));
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QProgressDialog*>(widget) || !widget->isVisible());

    const RegisteredTreeModel& multi = form->registeredLists().tree(RegMulti);
    QCOMPARE(multi.count(), Procedures);
    QCOMPARE(multi.procedure(Procedures - 1).name, QString::number(Procedures));
    QCOMPARE(multi.procedure(0).steps.value(0).options, QStringLiteral("FU-L00"));
    QCOMPARE(multi.procedure(0).steps.value(0).remark, remark);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));

    // The close saves it beside the same window.
    form->registeredLists().table(RegMacro).appendItem(
        {QStringLiteral("閉"), {QStringLiteral("/N"), QString()}});
    shown.clear();
    watch.start(5);
    QVERIFY(form->close());
    watch.stop();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.first(), QStringLiteral("データファイルを保存しています…"));
    QVERIFY(data.load(form->DatPath));
    QCOMPARE(data.readString(QStringLiteral("MacroR"), QStringLiteral("R1C")), QStringLiteral("/閉/"));
    QCOMPARE(data.readString(QStringLiteral("MultiR"), QStringLiteral("Count")), QString::number(Procedures));
}

void RegisteredListsWindowTest::inPlaceRenameCommitsOnceAndIsStored() {
    QFile::remove(exePath(QStringLiteral("KALDRO.starter.dat")));
    IniDocument data;
    data.setLines({"[Version]", "No=52", "[MacroR]", "Count=2", "R1C=/一/", "R1F=/N/", "R1E=/.txt/",
                   "R2C=/二/", "R2F=/C/", "R2E=//"});
    QVERIFY(data.save(exePath(QStringLiteral("KALDRO.dat"))));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
    {
        auto form = startWindow();
        QVERIFY(form);
        // With a work entry the page's button is enabled, where loading a row would focus it.
        const QString photo = QDir(files_->path()).filePath(QStringLiteral("photo.JPG"));
        QFile file(photo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(form->OpenPaths({photo}, Qt::NoModifier));
        form->findChild<QTabWidget*>(QStringLiteral("PageControlMain"))->setCurrentIndex(PageMacro);
        QAbstractItemView* list = form->macroPage()->registeredList();
        const QAbstractItemModel* model = list->model();
        QCOMPARE(model->rowCount(), 2);
        // The editor of the name: the focused line edit inside the list.
        auto editor = [&] {
            auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return list->isAncestorOf(edit) ? edit : nullptr;
        };
        auto clickTwice = [&](int row) {
            const QPoint at = list->visualRect(model->index(row, 0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        };

        clickTwice(0);
        QTRY_VERIFY(editor());
        QTest::keyClicks(editor(), QStringLiteral("new"));
        QTest::keyClick(editor(), Qt::Key_Return);
        QTRY_COMPARE(model->index(0, 0).data().toString(), QStringLiteral("new"));
        QTest::qWait(20); // a second commit, if any, would come now
        QVERIFY(list->hasFocus());
        QCOMPARE(form->macroPage()->EditMacF->text(), QString());

        clickTwice(1);
        QTRY_VERIFY(editor());
        QTest::keyClicks(editor(), QStringLiteral("three"));
        QTest::mouseClick(form->macroPage()->sampleEdit(), Qt::LeftButton);
        QTRY_COMPARE(model->index(1, 0).data().toString(), QStringLiteral("three"));
        QTest::qWait(20);
        QVERIFY(form->close());
    }
    QVERIFY(messages_.isEmpty());
    QVERIFY(data.load(exePath(QStringLiteral("KALDRO.dat"))));
    QCOMPARE(data.readString(QStringLiteral("MacroR"), QStringLiteral("R1C")), QStringLiteral("/new/"));
    QCOMPARE(data.readString(QStringLiteral("MacroR"), QStringLiteral("R2C")), QStringLiteral("/three/"));
}

void RegisteredListsWindowTest::failedPageSwitchIsRefused() {
    auto form = startWindow();
    QVERIFY(form);
    RegisteredLists& lists = form->registeredLists();
    lists.table(RegMacro).appendItem({QStringLiteral("未保存"), {QStringLiteral("/N"), QString()}});
    // The data file's folder is gone: the shown list cannot be saved.
    lists.setDataPath(QDir(files_->path()).filePath(QStringLiteral("gone/KALDRO.dat")));
    QVERIFY(!form->registeredListCommands().PopupR_PClick(RegMacro, 3));
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_.first().contains(QStringLiteral("ページを切り替えませんでした")));
    QCOMPARE(lists.CurrentPage(RegMacro), 0);
    QCOMPARE(lists.table(RegMacro).count(), 1);
    QVERIFY(lists.list(RegMacro).changed());
    lists.setDataPath(form->DatPath);
    QVERIFY(form->close());
}

void RegisteredListsWindowTest::failedSaveAtCloseKeepsTheWindowOpen_data() {
    QTest::addColumn<bool>("dataIsFolder");
    // The data file's temporary copy cannot be made (as on a full disk).
    QTest::newRow("save fails") << false;
    // The data file cannot be read.
    QTest::newRow("unreadable") << true;
}

void RegisteredListsWindowTest::failedSaveAtCloseKeepsTheWindowOpen() {
    QFETCH(bool, dataIsFolder);
    auto form = startWindow();
    QVERIFY(form);
    RegisteredLists& lists = form->registeredLists();
    lists.table(RegMacro).appendItem({QStringLiteral("未保存"), {QStringLiteral("/N"), QString()}});
    const QString blocker = dataIsFolder ? form->DatPath : form->DatPath + QStringLiteral(".___");
    if (dataIsFolder)
        QVERIFY(QFile::remove(form->DatPath));
    QVERIFY(QDir().mkdir(blocker));

    {
        ModalAnswers answers({click(QStringLiteral("キャンセル"))});
        QVERIFY(!form->close());
        QVERIFY(answers.done());
    }
    QVERIFY(form->isVisible());
    QCOMPARE(lists.table(RegMacro).count(), 1);

    // A retry with the cause still there asks again; once it is gone the
    // files are written and the window closes.
    {
        ModalAnswers answers({click(QStringLiteral("再試行(&R)")),
                              click(QStringLiteral("再試行(&R)"), [&] { QVERIFY(QDir().rmdir(blocker)); })});
        QVERIFY(form->close());
        QVERIFY(answers.done());
    }
    IniDocument data;
    QVERIFY(data.load(form->DatPath));
    QCOMPARE(data.readString(QStringLiteral("MacroR"), QStringLiteral("R1C")), QStringLiteral("/未保存/"));
}

void RegisteredListsWindowTest::failedSaveAtCloseSavesElsewhereOrLetsGo() {
    const QString other = QDir(files_->path()).filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkdir(other));
    auto form = startWindow();
    QVERIFY(form);
    form->registeredLists().table(RegMacro).appendItem(
        {QStringLiteral("未保存"), {QStringLiteral("/N"), QString()}});
    const QString blocker = form->DatPath + QStringLiteral(".___");
    QVERIFY(QDir().mkdir(blocker));
    {
        ModalAnswers answers({click(QStringLiteral("別の場所に保存(&S)...")), [&](QWidget* modal) {
                                  auto* dialog = qobject_cast<QFileDialog*>(modal);
                                  QVERIFY(dialog);
                                  // The fallback data folder is offered first.
                                  QCOMPARE(dialog->directory().absolutePath(), fallbackDir());
                                  dialog->setDirectory(other);
                                  static_cast<QDialog*>(dialog)->accept();
                              }});
        QVERIFY(form->close());
        QVERIFY(answers.done());
    }
    // Both files are there, the data file with what the original held.
    IniDocument data;
    QVERIFY(data.load(QDir(other).filePath(QStringLiteral("KALDRO.dat"))));
    QCOMPARE(data.readString(QStringLiteral("MacroR"), QStringLiteral("R1C")), QStringLiteral("/未保存/"));
    QCOMPARE(data.readString(QStringLiteral("Macro"), QStringLiteral("DLL-C")), QStringLiteral("KALDRO,2"));
    QVERIFY(QFile::exists(QDir(other).filePath(QStringLiteral("KALDRO.ini"))));
    // Before the window goes it says where the files are and how to use them.
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_.first().contains(other + QStringLiteral(" に保存しました")),
             qPrintable(messages_.first()));
    QVERIFY2(messages_.first().contains(QStringLiteral("次回の起動で読み込まれるのは ") + exeDir_->path()),
             qPrintable(messages_.first()));
    messages_.clear();

    // Closing without saving lets the new item go, and only then.
    form = startWindow();
    QVERIFY(form);
    form->registeredLists().table(RegMacro).appendItem(
        {QStringLiteral("捨てる"), {QStringLiteral("/N"), QString()}});
    {
        ModalAnswers answers({click(QStringLiteral("保存せずに終了(&D)"))});
        QVERIFY(form->close());
        QVERIFY(answers.done());
    }
    QVERIFY(QDir().rmdir(blocker));
    QVERIFY(data.load(form->DatPath));
    QVERIFY(!data.sectionExists(QStringLiteral("MacroR")));
}

void RegisteredListsWindowTest::endedSessionSavesWithoutAsking() {
    auto form = startWindow();
    QVERIFY(form);
    form->registeredLists().table(RegMacro).appendItem(
        {QStringLiteral("残る"), {QStringLiteral("/N"), QString()}});
    form->EndSession();
    QVERIFY(!form->isVisible());
    QVERIFY(messages_.isEmpty());
    IniDocument data;
    QVERIFY(data.load(form->DatPath));
    QCOMPARE(data.readString(QStringLiteral("MacroR"), QStringLiteral("R1C")), QStringLiteral("/残る/"));
    QVERIFY(!QFile::exists(fallbackPath(QStringLiteral("KALDRO.saved"))));

    // An open dialog is cancelled first; the close follows once it is gone.
    form = startWindow();
    QVERIFY(form);
    form->registeredLists().table(RegMacro).appendItem(
        {QStringLiteral("次"), {QStringLiteral("/N"), QString()}});
    QTimer::singleShot(0, form.get(), [&] { form->EndSession(); });
    QMessageBox box(QMessageBox::Question, QStringLiteral("KALDRO"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No, form.get());
    QCOMPARE(box.exec(), int(QMessageBox::No));
    QTRY_VERIFY(!form->isVisible());
    QVERIFY(data.load(form->DatPath));
    QCOMPARE(data.readString(QStringLiteral("MacroR"), QStringLiteral("R2C")), QStringLiteral("/次/"));
}

void RegisteredListsWindowTest::endedSessionSavesInTheFallbackFolder() {
    const QString blocker = exePath(QStringLiteral("KALDRO.dat.___"));
    // Asked nothing: the data file cannot be saved in the program's folder
    // and goes to the fallback folder, with the program's other files.
    auto form = startWindow();
    QVERIFY(form);
    QFile script(exePath(QStringLiteral("登録.vbs")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.close();
    form->registeredLists().table(RegMacro).appendItem(
        {QStringLiteral("外"), {QStringLiteral("/N"), QString()}});
    QVERIFY(QDir().mkdir(blocker));
    form->EndSession();
    QVERIFY(!form->isVisible());
    QVERIFY(messages_.isEmpty());
    IniDocument data;
    QVERIFY(data.load(fallbackPath(QStringLiteral("KALDRO.dat"))));
    QCOMPARE(data.readString(QStringLiteral("MacroR"), QStringLiteral("R1C")), QStringLiteral("/外/"));
    QCOMPARE(data.readString(QStringLiteral("Macro"), QStringLiteral("DLL-C")), QStringLiteral("KALDRO,2"));
    QVERIFY(QFile::exists(fallbackPath(QStringLiteral("KALDRO.ini"))));
    QVERIFY(QFile::exists(fallbackPath(QStringLiteral("登録.vbs"))));
    QVERIFY(QFile::exists(fallbackPath(QStringLiteral("KALDRO.saved"))));

    // The next start says where they are, once.
    QVERIFY(QDir().rmdir(blocker));
    form = startWindow();
    QVERIFY(form);
    QTRY_COMPARE(messages_.size(), 1);
    QVERIFY2(messages_.first().contains(exeDir_->path() + QStringLiteral(" に保存できなかったため、") +
                                        fallbackDir() + QStringLiteral(" に保存しました")),
             qPrintable(messages_.first()));
    QVERIFY(!QFile::exists(fallbackPath(QStringLiteral("KALDRO.saved"))));
    QVERIFY(form->close());

    // A session that ends while the close question is up: the question
    // goes, the files go to the fallback folder.
    form = startWindow();
    QVERIFY(form);
    messages_.clear();
    form->registeredLists().table(RegMacro).appendItem(
        {QStringLiteral("問い"), {QStringLiteral("/N"), QString()}});
    QVERIFY(QDir().mkdir(blocker));
    {
        ModalAnswers answers({[&](QWidget*) { form->EndSession(); }});
        QVERIFY(form->close());
        QVERIFY(answers.done());
    }
    QVERIFY(messages_.isEmpty());
    QVERIFY(data.load(fallbackPath(QStringLiteral("KALDRO.dat"))));
    QCOMPARE(data.readString(QStringLiteral("MacroR"), QStringLiteral("R1C")), QStringLiteral("/問い/"));
    QVERIFY(QFile::exists(fallbackPath(QStringLiteral("KALDRO.saved"))));
}

QTEST_MAIN(RegisteredListsWindowTest)
#include "tst_registeredlists.moc"
