// kaldro_grab FOLDER: takes a picture (PNG) of every page of the main
// window, of its menus and of every dialog, drawn offscreen with sample
// files and sample settings, into FOLDER, at the window's default size. The
// program runs from a folder of its own (SampleRoot) that holds links to the
// plug-ins beside this tool, so nothing of the user's settings is read or
// changed. That folder has a fixed name and the sample files fixed times,
// so that a picture changes only when what it shows does.
//
// Run it with QT_QPA_PLATFORM=offscreen; the pictures are saved with a
// colour table to keep them small.

#include "engine/text/appdirs.h"
#include "mainwindow/formmain.h"
#include "mainwindow/kaldroapplication.h"
#include "mainwindow/mainglobals.h"
#include "pages/datepage.h"
#include "pages/filterpage.h"
#include "pages/macropage.h"
#include "pages/multipage.h"
#include "pages/regularpage.h"
#include "pages/renamepage.h"
#include "pages/replacepage.h"
#include "pages/scriptpage.h"
#include "views/filepage.h"
#include "widgets/registeredviews.h"
#include "widgets/scriptedit.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

class Grabber {
public:
    explicit Grabber(const QString& folder)
        : folder_(folder) {}

    void save(QWidget* widget, const QString& name) {
        QCoreApplication::processEvents();
        const QImage image =
            widget->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        const QString path = folder_.filePath(name + QStringLiteral(".png"));
        if (image.save(path, "PNG", 0)) {
            std::printf("%s\n", qUtf8Printable(path));
        } else {
            std::fprintf(stderr, "kaldro_grab: cannot write %s\n", qUtf8Printable(path));
            failed_ = true;
        }
    }

    // Runs `open`, which shows a modal window and waits for it; the window
    // is handed to `shoot` once it is up, and closed afterwards.
    void modal(const std::function<void()>& open, const std::function<void(QWidget*)>& shoot) {
        bool shown = false;
        QTimer::singleShot(0, [&shown, &shoot] {
            QWidget* window = QApplication::activeModalWidget();
            if (!window)
                return;
            shown = true;
            QCoreApplication::processEvents();
            shoot(window);
            window->close();
        });
        open();
        if (!shown) {
            std::fprintf(stderr, "kaldro_grab: a dialog did not open\n");
            failed_ = true;
        }
    }

    void modal(const std::function<void()>& open, const QString& name) {
        modal(open, [this, name](QWidget* window) { save(window, name); });
    }

    bool failed() const { return failed_; }

private:
    QDir folder_;
    bool failed_ = false;
};

// The folder the program and the sample files live in while the pictures
// are taken; its paths show in the lists, the status bar and the About box.
const QString SampleRoot = QStringLiteral("/tmp/KALDRO-sample");

// The time every sample file carries (the creation time, which Linux
// cannot set, is shown as this as well).
const QDateTime SampleTime(QDate(2024, 5, 3), QTime(10, 30));

// Makes SampleRoot anew: a folder of this user's left by an earlier run is
// removed first; anything else under that name (another user's folder, a
// link) is left alone and the run fails.
bool makeSampleRoot() {
    const QByteArray path = QFile::encodeName(SampleRoot);
    struct stat status {};
    if (::lstat(path.constData(), &status) == 0) {
        if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
            std::fprintf(stderr, "kaldro_grab: %s exists and is not a folder of this user\n",
                         path.constData());
            return false;
        }
        if (!QDir(SampleRoot).removeRecursively()) {
            std::fprintf(stderr, "kaldro_grab: cannot remove %s\n", path.constData());
            return false;
        }
    }
    if (::mkdir(path.constData(), 0700) != 0) {
        std::fprintf(stderr, "kaldro_grab: cannot make %s: %s\n", path.constData(), std::strerror(errno));
        return false;
    }
    return true;
}

// A sample file with fixed times.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(bytes);
    file.flush();
    file.setFileTime(SampleTime, QFileDevice::FileModificationTime);
    file.setFileTime(SampleTime, QFileDevice::FileAccessTime);
}

// The node of a group tree whose text is `text`.
QModelIndex findNode(QAbstractItemModel* model, const QString& text, const QModelIndex& parent = {}) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() == text)
            return index;
        const QModelIndex below = findNode(model, text, index);
        if (below.isValid())
            return below;
    }
    return {};
}

void showPage(TFormMain& form, int page) {
    form.findChild<QTabWidget*>(QStringLiteral("PageControlMain"))->setCurrentIndex(page);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    KaldroApplication app(argc, argv);
    SetupJapanese(app);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: kaldro_grab FOLDER\n", stderr);
        return 2;
    }
    if (!QDir().mkpath(arguments.at(1))) {
        std::fprintf(stderr, "kaldro_grab: cannot make %s\n", qUtf8Printable(arguments.at(1)));
        return 1;
    }
    Grabber grabber(arguments.at(1));

    // A program folder of its own, with the plug-ins and the starter data of
    // the real one, and a folder of sample files.
    if (!makeSampleRoot())
        return 1;
    const auto removeRoot = qScopeGuard([] { QDir(SampleRoot).removeRecursively(); });
    const QDir root(SampleRoot);
    for (const char* folder : {"KALDRO", "runtime", "config", "desktop", "applications", "写真"})
        root.mkpath(QString::fromUtf8(folder));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("runtime"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    const QDir program(QCoreApplication::applicationDirPath());
    const QDir exe(root.filePath(QStringLiteral("KALDRO")));
    for (const char* name : {"mac_KALDRO.so", "fil_KALDRO.so", "arc_zip.so", "KALDRO.starter.dat"})
        QFile::link(program.filePath(QString::fromLatin1(name)), exe.filePath(QString::fromLatin1(name)));
    setExeDirOverride(exe.path());
    const QDir files(root.filePath(QStringLiteral("写真")));
    QStringList paths;
    for (const char* name :
         {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "旅行 メモ.txt", "report 2024.docx"}) {
        paths.append(files.filePath(QString::fromUtf8(name)));
        writeFile(paths.last(), name);
    }

    TFormMain form;
    form.MessageReporter = [](const QString& text) {
        std::fprintf(stderr, "notice: %s\n", qUtf8Printable(text));
    };
    form.QuestionReporter = [](const QString&) { return true; };
    form.show();
    QCoreApplication::processEvents();

    // The File page with the sample folder, its files taken in.
    form.OpenPaths(paths, Qt::NoModifier);
    showPage(form, PageFile);
    grabber.save(&form, QStringLiteral("page-file"));

    // Each conversion page with its input and a preview; the steps applied
    // are recorded for the Multi page.
    form.findChild<QAction*>(QStringLiteral("MenuRec_Start"))->trigger();

    showPage(form, PageReplace);
    ReplacePage* replace = form.replacePage();
    replace->EditRep1->setText(QStringLiteral("IMG_"));
    replace->EditRep2->setText(QStringLiteral("旅行_"));
    QTest::mouseClick(replace->ButtonRep, Qt::LeftButton);
    grabber.save(&form, QStringLiteral("page-replace"));
    QTest::mouseClick(replace->ButtonRep, Qt::LeftButton);

    showPage(form, PageMacro);
    MacroPage* macro = form.macroPage();
    macro->TreeViewMac->expandAll();
    macro->EditMacF->setText(QStringLiteral("/N_/C<1,1,3>"));
    QTest::mouseClick(macro->ButtonMac, Qt::LeftButton);
    grabber.save(&form, QStringLiteral("page-macro"));

    showPage(form, PageFilter);
    FilterPage* filter = form.filterPage();
    filter->CheckBoxFilMulti->setChecked(true);
    for (const char* name : {"全角 ⇒ 半角", "語頭のみ変換"}) {
        const QModelIndex node = findNode(filter->TreeViewFil->model(), QString::fromUtf8(name));
        filter->TreeViewFil->setCurrentIndex(node);
        filter->TreeViewFilDblClick();
    }
    QTest::mouseClick(filter->ButtonFil, Qt::LeftButton);
    grabber.save(&form, QStringLiteral("page-filter"));

    showPage(form, PageRegular);
    RegularPage* regular = form.regularPage();
    regular->EditRegPattern->setText(QStringLiteral("s/_(\\d+)/ (\\1)/"));
    QTest::mouseClick(regular->ButtonReg, Qt::LeftButton);
    grabber.save(&form, QStringLiteral("page-regular"));
    QTest::mouseClick(regular->ButtonReg, Qt::LeftButton);

    showPage(form, PageScript);
    ScriptPage* script = form.scriptPage();
    script->RichEditScr->setPlainText(QStringLiteral("' 名前を小文字に、拡張子はそのまま\n"
                                                     "Function Ren(n)\n"
                                                     "\tRen = LCase(n)\n"
                                                     "End Function"));
    QTest::mouseClick(script->ButtonScr, Qt::LeftButton);
    grabber.save(&form, QStringLiteral("page-script"));

    showPage(form, PageMulti);
    form.multiPage()->LabeledEditMlt->setText(QStringLiteral("写真の整理"));
    grabber.save(&form, QStringLiteral("page-multi"));
    form.findChild<QAction*>(QStringLiteral("MenuRec_Start"))->trigger();

    showPage(form, PagePropaty);
    DatePage* date = form.datePage();
    QTest::mouseClick(date->ButtonDTATSel, Qt::LeftButton);
    for (int row = 0; row < form.dtatList().count(); ++row) {
        form.dtatList().row(row).createdDate = SampleTime.toString(QStringLiteral("yyyy/MM/dd"));
        form.dtatList().row(row).createdTime = SampleTime.toString(QStringLiteral("HH:mm:ss"));
    }
    date->dtatModel()->repaintRows();
    date->DateTimePickerD->setDateTime(SampleTime);
    date->DateTimePickerT->setDateTime(SampleTime);
    grabber.save(&form, QStringLiteral("page-datetime"));

    // The Rename page after a check that found a forbidden character.
    form.workList().WorkNameEditCommit(4, QStringLiteral("旅行:メモ.txt"), false);
    showPage(form, PageRename);
    QTest::mouseClick(form.renamePage()->ButtonExeCheck, Qt::LeftButton);
    grabber.save(&form, QStringLiteral("page-rename"));

    // Two external tools for the Edit menu and the tools dialog.
    ToolSetting compare;
    compare.Name = QStringLiteral("差分表示");
    compare.Program = QStringLiteral("/usr/bin/meld");
    compare.Parameters = QStringLiteral("%P");
    compare.Placeholder = QStringLiteral("%P");
    ToolSetting format;
    format.Name = QStringLiteral("整形");
    format.Program = QStringLiteral("/usr/local/bin/format-names");
    format.Parameters = QStringLiteral("--in \"%P\" --utf16");
    format.Placeholder = QStringLiteral("%P");
    format.Hidden = true;
    form.Settings.tools = {compare, format};
    form.externalTools().BuildToolMenu();

    // The menus, each opened below the menu bar.
    const std::pair<QMenu*, const char*> menus[] = {
        {form.findChild<QMenu*>(QStringLiteral("MenuFile")), "file"},
        {form.findChild<QMenu*>(QStringLiteral("MenuEdit")), "edit"},
        {form.findChild<QMenu*>(QStringLiteral("MenuEdit_Tool")), "tools"},
        {form.findChild<QMenu*>(QStringLiteral("MenuRec")), "rec"},
        {form.findChild<QMenu*>(QStringLiteral("MenuSetup")), "setup"},
        {form.findChild<QMenu*>(QStringLiteral("MenuHelp")), "help"}};
    for (const auto& [menu, name] : menus) {
        menu->popup(form.mapToGlobal(QPoint(20, 20)));
        QCoreApplication::processEvents();
        grabber.save(menu, QStringLiteral("menu-%1").arg(QString::fromLatin1(name)));
        menu->hide();
    }

    // The dialogs, opened as their menus open them.
    grabber.modal([&] { form.findChild<QAction*>(QStringLiteral("MenuSetup_Option"))->trigger(); },
                  [&](QWidget* window) {
                      auto* pages = window->findChild<QTabWidget*>();
                      const char* names[] = {"general", "edit", "archive", "script", "unicode"};
                      for (int page = 0; page < pages->count() && page < 5; ++page) {
                          pages->setCurrentIndex(page);
                          grabber.save(window,
                                       QStringLiteral("options-%1").arg(QString::fromLatin1(names[page])));
                      }
                  });
    grabber.modal([&] { form.findChild<QAction*>(QStringLiteral("MenuFile_Mask"))->trigger(); },
                  QStringLiteral("mask"));
    emit form.findChild<QMenu*>(QStringLiteral("MenuEdit"))->aboutToShow();
    grabber.modal([&] { form.findChild<QAction*>(QStringLiteral("MenuEdit_AutoKeySet"))->trigger(); },
                  QStringLiteral("keyset"));
    grabber.modal([&] { form.findChild<QAction*>(QStringLiteral("MenuEdit_ToolReg"))->trigger(); },
                  QStringLiteral("tools"));
    grabber.modal([&] { form.registeredListCommands().PopupR_PageRClick(0); }, QStringLiteral("pagereg"));
    grabber.modal([&] { form.findChild<QAction*>(QStringLiteral("MenuSetup_Macro"))->trigger(); },
                  QStringLiteral("setup-macro"));
    grabber.modal([&] { form.findChild<QAction*>(QStringLiteral("MenuSetup_Filter"))->trigger(); },
                  QStringLiteral("setup-filter"));
    grabber.modal([&] { form.findChild<QAction*>(QStringLiteral("MenuSetup_Regular"))->trigger(); },
                  QStringLiteral("setup-regular"));
    grabber.modal([&] { form.findChild<QAction*>(QStringLiteral("MenuSetup_Plugin"))->trigger(); },
                  QStringLiteral("setup-plugin"));
    grabber.modal([&] { form.findChild<QAction*>(QStringLiteral("MenuHelp_About"))->trigger(); },
                  QStringLiteral("about"));

    form.close();
    setExeDirOverride(QString());
    return grabber.failed() ? 1 : 0;
}
