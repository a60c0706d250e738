// The manual and the help keys: every help context that a window of the
// program uses has its place in the built manual, and F1, the Help menu
// and the About box open the manual at the right place.

#include "dialogs/formabout.h"
#include "engine/text/appdirs.h"
#include "mainwindow/formmain.h"
#include "mainwindow/mainglobals.h"
#include "tests/support/formcontrols.h"
#include "views/worklistview.h"
#include "widgets/helpmanual.h"
#include "widgets/windowroutines.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace {

// The desktop's opener stands in: a script that writes its argument into a
// log beside it and ends with the status in the file "status" there (1 is
// how xdg-open ends where nothing opens the file).
class FakeOpener {
public:
    bool make() {
        if (!folder_.isValid())
            return false;
        QFile script(folder_.filePath(QStringLiteral("opener")));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write("#!/bin/sh\n"
                     "dir=$(dirname \"$0\")\n"
                     "printf '%s\\n' \"$1\" >> \"$dir/opened\"\n"
                     "exit $(cat \"$dir/status\")\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setStatus(0);
        setDesktopOpenerProgram(script.fileName());
        return true;
    }
    void setStatus(int status) {
        QFile file(folder_.filePath(QStringLiteral("status")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::number(status));
    }
    // What the opener was given, as addresses.
    QList<QUrl> opened() const {
        QFile file(folder_.filePath(QStringLiteral("opened")));
        QList<QUrl> urls;
        if (!file.open(QIODevice::ReadOnly))
            return urls;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("file:"))
                urls.append(QUrl::fromEncoded(line));
            else if (!line.isEmpty())
                urls.append(QUrl::fromLocalFile(QString::fromUtf8(line)));
        }
        return urls;
    }

private:
    QTemporaryDir folder_;
};

// F1 as the user presses it: to the control that has the focus in the window.
void pressHelpKey(QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == window ? focus : window, Qt::Key_F1);
}

} // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyHelpContextHasItsPlaceInTheManual();
    void helpKeyOpensThePlaceOfTheActiveWindow();
    void topicsAndTheAboutBoxOpenTheFirstPage();
    void aMissingManualOrBrowserIsReported();

private:
    std::unique_ptr<TFormMain> startWindow();
    // Runs `open` (which shows a modal dialog and waits) and hands the
    // dialog to `look` once it is up; the dialog is closed afterwards.
    void withDialog(const std::function<void()>& open, const std::function<void(QWidget*)>& look);
    // The help contexts of every dialog the window opens, as it opens them.
    QList<int> dialogContexts(TFormMain& form);
    // The program's folder with the built manual in it.
    void linkManual();

    std::optional<QTemporaryDir> exe_;
    std::optional<QTemporaryDir> runtime_;
    std::optional<FakeOpener> opener_;
    QStringList notices_;
};

void HelpTest::init() {
    exe_.emplace();
    runtime_.emplace();
    QVERIFY(exe_->isValid() && runtime_->isValid());
    setExeDirOverride(exe_->path());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_->path()));
    notices_.clear();
    opener_.emplace();
    QVERIFY(opener_->make());
}

void HelpTest::cleanup() {
    setDesktopOpenerProgram(QString());
    opener_.reset();
    setExeDirOverride(QString());
    runtime_.reset();
    exe_.reset();
}

std::unique_ptr<TFormMain> HelpTest::startWindow() {
    auto form = std::make_unique<TFormMain>();
    form->MessageReporter = [this](const QString& text) { notices_ << text; };
    form->QuestionReporter = [](const QString&) { return true; };
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    return form;
}

void HelpTest::withDialog(const std::function<void()>& open, const std::function<void(QWidget*)>& look) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        shown = true;
        look(dialog);
        dialog->close();
    });
    open();
    QVERIFY2(shown, "the dialog did not open");
}

QList<int> HelpTest::dialogContexts(TFormMain& form) {
    QList<int> contexts;
    const auto collect = [&contexts](QWidget* dialog) { contexts.append(WindowHelpContext(dialog)); };
    // The options dialog: each page has its own context.
    withDialog([&] { formControl<QAction>(form, "MenuSetup_Option")->trigger(); },
               [&contexts](QWidget* dialog) {
                   auto* pages = dialog->findChild<QTabWidget*>();
                   for (int page = 0; page < pages->count(); ++page) {
                       pages->setCurrentIndex(page);
                       contexts.append(WindowHelpContext(dialog));
                   }
               });
    form.workList().WorkAdd(exe_->path() + u'/', EntryKind::File, 0, QStringLiteral("a.txt"),
                            QStringLiteral("1"), {}, {}, false);
    emit formControl<QMenu>(form, "MenuEdit")->aboutToShow();
    for (QAction* opener :
         {formControl<QAction>(form, "MenuFile_Mask"), formControl<QAction>(form, "MenuEdit_AutoKeySet"),
          formControl<QAction>(form, "MenuEdit_ToolReg"), formControl<QAction>(form, "MenuSetup_Macro"),
          formControl<QAction>(form, "MenuSetup_Filter"), formControl<QAction>(form, "MenuSetup_Regular"),
          formControl<QAction>(form, "MenuSetup_Plugin"), formControl<QAction>(form, "MenuHelp_About")})
        withDialog([opener] { opener->trigger(); }, collect);
    withDialog([&] { form.registeredListCommands().PopupR_PageRClick(0); }, collect);
    return contexts;
}

void HelpTest::linkManual() {
    QVERIFY(QFile::link(QStringLiteral(KALDRO_BIN_DIR "/help"),
                        QDir(exe_->path()).filePath(QStringLiteral("help"))));
}

void HelpTest::everyHelpContextHasItsPlaceInTheManual() {
    auto form = startWindow();
    QVERIFY(form);
    QList<int> contexts;
    for (int page = 0; page < formControl<QTabWidget>(*form, "PageControlMain")->count(); ++page) {
        formControl<QTabWidget>(*form, "PageControlMain")->setCurrentIndex(page);
        contexts.append(form->HelpContext);
    }
    contexts += dialogContexts(*form);
    QCOMPARE(contexts.size(), 9 + 5 + 9);

    const QDir manual(QStringLiteral(KALDRO_BIN_DIR "/help"));
    for (const int context : contexts) {
        const QString topic = HelpTopic(context);
        QVERIFY2(topic.contains(u'#'),
                 qPrintable(QStringLiteral("help context %1 has no place").arg(context)));
        QFile page(manual.filePath(topic.section(u'#', 0, 0)));
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
        const QByteArray anchor = "id=\"" + topic.section(u'#', 1).toUtf8() + '"';
        QVERIFY2(page.readAll().contains(anchor), qPrintable(topic));
    }
}

void HelpTest::helpKeyOpensThePlaceOfTheActiveWindow() {
    linkManual();
    auto form = startWindow();
    QVERIFY(form);
    const QString manual = QDir(exe_->path()).filePath(QStringLiteral("help"));

    // The main window: the page shown, whichever control has the focus.
    formControl<QTabWidget>(*form, "PageControlMain")->setCurrentIndex(PageReplace);
    formControl<WorkListView>(*form, "ListViewWork")->setFocus();
    pressHelpKey(form.get());
    QTRY_COMPARE(opener_->opened().size(), 1);
    QCOMPARE(opener_->opened().last().toLocalFile(), manual + QStringLiteral("/replace.html"));
    QCOMPARE(opener_->opened().last().fragment(), QStringLiteral("replace"));

    // A dialog: its own place, for the options dialog the page shown.
    withDialog([&] { formControl<QAction>(*form, "MenuSetup_Option")->trigger(); },
               [&](QWidget* dialog) {
                   dialog->findChild<QTabWidget*>()->setCurrentIndex(2);
                   pressHelpKey(dialog);
               });
    // One opener at a time: each writes its line when it runs.
    QTRY_COMPARE(opener_->opened().size(), 2);
    withDialog([&] { formControl<QAction>(*form, "MenuHelp_About")->trigger(); },
               [](QWidget* dialog) { pressHelpKey(dialog); });
    QTRY_COMPARE(opener_->opened().size(), 3);
    const QList<QUrl> opened = opener_->opened();
    QCOMPARE(opened.at(1).fileName(), QStringLiteral("dialogs.html"));
    QCOMPARE(opened.at(1).fragment(), QStringLiteral("options-archive"));
    QCOMPARE(opened.at(2).fileName(), QStringLiteral("dialogs.html"));
    QCOMPARE(opened.at(2).fragment(), QStringLiteral("about"));
    QVERIFY(notices_.isEmpty());
}

void HelpTest::topicsAndTheAboutBoxOpenTheFirstPage() {
    linkManual();
    auto form = startWindow();
    QVERIFY(form);
    formControl<QTabWidget>(*form, "PageControlMain")->setCurrentIndex(PageScript);
    formControl<QAction>(*form, "MenuHelp_Topic")->trigger();
    QTRY_COMPARE(opener_->opened().size(), 1);
    QCOMPARE(opener_->opened().first(), QUrl::fromLocalFile(HelpIndexPath()));
    QVERIFY(!opener_->opened().first().hasFragment());

    // The About box shows the manual's address and opens it, as the Help
    // menu does; the box closes.
    withDialog([&] { formControl<QAction>(*form, "MenuHelp_About")->trigger(); },
               [](QWidget* dialog) {
                   auto* about = qobject_cast<TFormAbout*>(dialog);
                   QVERIFY(about);
                   QCOMPARE(about->LabelURL->text(), QUrl::fromLocalFile(HelpIndexPath()).toString());
                   QCOMPARE(about->Version->text(), QStringLiteral("～ Version 5.0 ～"));
                   QTest::mouseClick(about->LabelURL, Qt::LeftButton);
                   QVERIFY(!about->isVisible());
               });
    QTRY_COMPARE(opener_->opened().size(), 2);
    QCOMPARE(opener_->opened().last(), QUrl::fromLocalFile(HelpIndexPath()));
    QVERIFY(notices_.isEmpty());
}

void HelpTest::aMissingManualOrBrowserIsReported() {
    auto form = startWindow();
    QVERIFY(form);
    const QString manual = QDir(exe_->path()).filePath(QStringLiteral("help"));
    formControl<QAction>(*form, "MenuHelp_Topic")->trigger();
    pressHelpKey(form.get());
    QCOMPARE(notices_,
             QStringList(
                 {QStringLiteral("ヘルプファイルがありません。\n") + manual + QStringLiteral("/index.html"),
                  QStringLiteral("ヘルプファイルがありません。\n") + manual + QStringLiteral("/file.html")}));
    QVERIFY(opener_->opened().isEmpty());

    // The desktop's opener starts but opens nothing: it ends with an error
    // status, which is waited for without holding the window up.
    linkManual();
    notices_.clear();
    opener_->setStatus(3);
    formControl<QAction>(*form, "MenuHelp_Topic")->trigger();
    QVERIFY(notices_.isEmpty());
    const QString noBrowser = QStringLiteral("ヘルプファイルを開くアプリケーションがありません。\n");
    QTRY_COMPARE(notices_, QStringList({noBrowser + manual + QStringLiteral("/index.html")}));
    // F1 in a dialog: the message comes however the dialog was closed.
    withDialog([&] { formControl<QAction>(*form, "MenuFile_Mask")->trigger(); },
               [](QWidget* dialog) { pressHelpKey(dialog); });
    withDialog([&] { formControl<QAction>(*form, "MenuHelp_About")->trigger(); },
               [](QWidget* dialog) {
                   QTest::mouseClick(qobject_cast<TFormAbout*>(dialog)->LabelURL, Qt::LeftButton);
               });
    QTRY_COMPARE(notices_.size(), 3);
    QStringList later = notices_.mid(1);
    later.sort();
    QCOMPARE(later, QStringList({noBrowser + manual + QStringLiteral("/dialogs.html"),
                                 noBrowser + manual + QStringLiteral("/index.html")}));
    QCOMPARE(opener_->opened().size(), 3);
}

QTEST_MAIN(HelpTest)
#include "tst_help.moc"
