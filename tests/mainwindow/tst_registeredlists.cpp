// The main window with its registered lists and group trees: a fresh
// install starts from the shipped starter data file, the lists are read at
// start-up and written at shut-down only when changed, and a page switch
// whose write fails is refused with a message.

#include "engine/convert/stepdriver.h"
#include "engine/text/appdirs.h"
#include "engine/text/inidocument.h"
#include "mainwindow/formmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

class RegisteredListsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void freshInstallStartsFromTheStarterFile();
    void listsAreReadAndWrittenBack();
    void failedPageSwitchIsRefused();

private:
    QString exePath(const QString& name) const { return QDir(exeDir_->path()).filePath(name); }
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
        QVERIFY(form->PopupR_PClick(RegMulti, 4));
        QVERIFY(form->PopupR_CClick(RegMulti, 0));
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

void RegisteredListsWindowTest::failedPageSwitchIsRefused() {
    auto form = startWindow();
    QVERIFY(form);
    RegisteredLists& lists = form->registeredLists();
    lists.table(RegMacro).appendItem({QStringLiteral("未保存"), {QStringLiteral("/N"), QString()}});
    // The data file's folder is gone: the shown list cannot be saved.
    lists.setDataPath(QDir(files_->path()).filePath(QStringLiteral("gone/KALDRO.dat")));
    QVERIFY(!form->PopupR_PClick(RegMacro, 3));
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_.first().contains(QStringLiteral("ページを切り替えませんでした")));
    QCOMPARE(lists.CurrentPage(RegMacro), 0);
    QCOMPARE(lists.table(RegMacro).count(), 1);
    QVERIFY(lists.list(RegMacro).changed());
    lists.setDataPath(form->DatPath);
    QVERIFY(form->close());
}

QTEST_MAIN(RegisteredListsWindowTest)
#include "tst_registeredlists.moc"
