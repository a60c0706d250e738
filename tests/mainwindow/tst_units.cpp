// The main window's parts that need no window of their own: the shortcut
// table, the select-check cycle, the hand-over frames, the script editor's
// marks, the crash-safe event dispatch and the Japanese set-up.

#include "mainwindow/externalrun.h"
#include "mainwindow/kaldroapplication.h"
#include "mainwindow/shortcuttable.h"
#include "mainwindow/singleinstance.h"
#include "widgets/cycleselectcheck.h"
#include "widgets/filedialogs.h"
#include "widgets/scriptedit.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QTreeView>

#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

// Tests the main window's window-less units: the keyboard shortcut decision table, the
// select-check cycle over records, hand-over frame encoding with its socket server and sender, the
// script editor's marks, tabs and margins, exception reporting during event dispatch, Japanese
// fonts, translations and file dialogs, and the environment passed to started programs. `main`
// snapshots the language variables before anything else runs, then preloads the font
// configuration, builds the `KaldroApplication`, applies `SetupJapanese` and only then hands over
// to QTest. Two globals carry state between `main`, helpers and tests: `startLanguage` holds that
// snapshot, and `reported` collects the messages the installed exception reporter receives.
QStringList reported;

// The language variables as the program was started with them.
QStringList startLanguage;

// Builds one "NAME=value" string per variable in a fixed order; an unset variable yields "NAME="
// because `qgetenv` returns an empty array. The order matches the shell loop in
// `startedProgramsKeepTheUsersLanguage`, so the two lists compare element by element.
QStringList languageVariables() {
    QStringList values;
    for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_TIME", "LC_NUMERIC"})
        values.append(QString::fromLocal8Bit(name) + u'=' + QString::fromLocal8Bit(qgetenv(name)));
    return values;
}

// Installed with `KaldroApplication::setExceptionReporter`; appending keeps the messages in the
// order the exceptions were reported, so the test can check both count and content.
void recordException(const QString& message) {
    reported.append(message);
}

// An object whose event handler throws.
class Thrower : public QObject {
public:
    // A `QEvent::User` event throws a `std::runtime_error`, and `User + 1` throws a plain int that
    // carries no message. Every other event goes to the base class, which lets a queued call on
    // this object still run after the throws.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            throw std::runtime_error("broken handler");
        if (event->type() == QEvent::Type(QEvent::User + 1))
            throw 42;
        return QObject::event(event);
    }
};

// `selected` stands for the row's selection and `state` for its check value. The tests use 0 and 1
// as unchecked and checked, and 3 or 4 for rows the cycle must leave untouched.
struct Record {
    bool selected = false;
    int state = 0;
};

// Creates one owned `Record` per (selected, state) pair, keeping the pairs' order. This gives the
// vector of `unique_ptr` that `CycleSelectCheckRecords` is called with.
std::vector<std::unique_ptr<Record>> records(std::initializer_list<std::pair<bool, int>> rows) {
    std::vector<std::unique_ptr<Record>> list;
    for (const auto& [selected, state] : rows)
        list.push_back(std::make_unique<Record>(Record{selected, state}));
    return list;
}

// Reads the check states back in list order, so they can be compared against a QList literal.
QList<int> states(const std::vector<std::unique_ptr<Record>>& list) {
    QList<int> result;
    for (const auto& record : list)
        result.append(record->state);
    return result;
}

} // namespace

// QTest runs each private slot as one test function, in the order the slots are declared.
class UnitsTest : public QObject {
    Q_OBJECT
private slots:
    void shortcutTable();
    void selectCheckCycle();
    void selectCheckRestartsAfterUserChange();
    void handoverFrames();
    void handoverRejectsMalformedFrames();
    void handoverAbsolutePaths();
    void handoverThroughTheSocket();
    void scriptMarks();
    void scriptMarksFollowSelectionAndOffset();
    void scriptMarksStayOutOfMargins();
    void scriptTabsStopEveryFourCells();
    void exceptionInHandlerIsShownAndRunGoesOn();
    void japaneseFontAvailable();
    void qtTextsInJapanese();
    void fileDialogsWordSizesAndDatesInJapanese();
    void startedProgramsKeepTheUsersLanguage();
};

// The cases are table-driven. Each starts from a default `ShortcutState`, gets its key and
// modifiers, and then its setup lambda changes only the fields the case is about. The case name is
// the failure message, so a failing row identifies itself.
void UnitsTest::shortcutTable() {
    using A = ShortcutAction;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<void(ShortcutState&)> setup;
        A action;
        int target;
        bool handled;
    };
    // Returns a setup lambda that sets only the page. `p` is captured by value, so every case
    // built with it keeps its own page number.
    const auto page = [](int p) { return [p](ShortcutState& s) { s.page = p; }; };
    const std::vector<Case> cases = {
        {"Shift+Alt+Enter with entries", Qt::Key_Return, shift | alt,
         [](ShortcutState& s) {
             // With work entries present, Shift+Alt+Enter switches to page 8 whatever the current
             // page (here 2). The next case has the same keys and page but no entries, and nothing
             // happens and the key stays unhandled.
             s.page = 2;
             s.workCount = 3;
         },
         A::SwitchPage, 8, true},
        {"Shift+Alt+Enter without entries", Qt::Key_Return, shift | alt, page(2), A::None, -1, false},
        {"Shift+Enter on the File page", Qt::Key_Enter, shift, [](ShortcutState& s) { s.workCount = 2; },
         A::SwitchPage, 6, true},
        {"Shift+Ctrl+Enter goes to the last page", Qt::Key_Return, shift | ctrl,
         [](ShortcutState& s) {
             // Here the target is taken from `lastPage` (3) rather than a fixed page, unlike the
             // other Enter combinations.
             s.workCount = 2;
             s.lastPage = 3;
         },
         A::SwitchPage, 3, true},
        {"Shift+Enter, archive shown but work list from a folder", Qt::Key_Return, shift,
         [](ShortcutState& s) {
             s.workCount = 2;
             // Showing an archive is not enough: without `archiveFlag` Shift+Enter does nothing.
             // The next case adds `archiveFlag` and gets page 6, the same as the plain folder
             // case.
             s.currentFolderArchive = true;
         },
         A::None, -1, false},
        {"Shift+Enter, archive shown and taken", Qt::Key_Return, shift,
         [](ShortcutState& s) {
             s.workCount = 2;
             s.currentFolderArchive = true;
             s.archiveFlag = true;
         },
         A::SwitchPage, 6, true},
        {"Shift+Enter with an empty work list", Qt::Key_Return, shift, page(0), A::None, -1, false},
        {"Shift+Enter on a focused page button", Qt::Key_Return, shift,
         [](ShortcutState& s) {
             s.page = 2;
             // A focused page button turns Shift+Enter into a click on that button instead of a
             // page switch. No target page is checked for it.
             s.pageButtonFocused = true;
         },
         A::PageButtonClick, -1, true},
        {"Shift+Enter elsewhere on a page", Qt::Key_Return, shift, page(2), A::None, -1, false},
        {"Shift+Enter in an empty step list", Qt::Key_Return, shift,
         [](ShortcutState& s) {
             s.page = 6;
             // On page 6 an empty, focused step list makes Shift+Enter press the multi button.
             s.multiListFocusedEmpty = true;
         },
         A::MultiButtonClick, -1, true},
        {"Shift+Enter on the Rename page", Qt::Key_Return, shift, page(8), A::None, -1, false},
        {"Enter alone", Qt::Key_Return, none,
         [](ShortcutState& s) {
             s.page = 2;
             // Even with a page button focused, Enter without Shift is never taken.
             s.pageButtonFocused = true;
         },
         A::None, -1, false},
        {"F2 away from the work list", Qt::Key_F2, none, page(3), A::FocusWorkList, -1, true},
        {"F2 from the work list, folder mode", Qt::Key_F2, none,
         [](ShortcutState& s) {
             // F2 from the work list depends on mode and page. `fileSelIndex` 1 gives the tree and
             // the default gives the file list, while page 8 focuses Execute and page 4 focuses
             // the page itself.
             s.workListFocused = true;
             s.fileSelIndex = 1;
         },
         A::FocusTree, -1, true},
        {"F2 from the work list, file mode", Qt::Key_F2, none,
         [](ShortcutState& s) { s.workListFocused = true; }, A::FocusFileList, -1, true},
        {"F2 from the work list on the Rename page", Qt::Key_F2, none,
         [](ShortcutState& s) {
             s.workListFocused = true;
             // On page 8 (the Rename page in these case names), Shift+Enter and Alt+Right both
             // give no action. F2 from the work list goes to Execute there.
             s.page = 8;
         },
         A::FocusExecute, -1, true},
        {"F2 from the work list on a conversion page", Qt::Key_F2, none,
         [](ShortcutState& s) {
             s.workListFocused = true;
             // Page 4 is one of the conversion pages, where F2 from the work list focuses the
             // page.
             s.page = 4;
         },
         A::FocusPage, -1, true},
        {"F3 from another page", Qt::Key_F3, none, page(3), A::SwitchPage, 0, true},
        {"F3 on the File page", Qt::Key_F3, none, page(0), A::None, 0, true},
        {"F4 on the File page from the tree", Qt::Key_F4, none,
         [](ShortcutState& s) { s.directoryTreeFocused = true; }, A::FocusFileList, 0, true},
        {"F4 on the File page elsewhere", Qt::Key_F4, none, page(0), A::FocusTree, 0, true},
        {"F4 from the Script page", Qt::Key_F4, none, page(5), A::SwitchPage, 0, true},
        {"F5 on its own page", Qt::Key_F5, none, page(1), A::FocusPage, 1, true},
        {"F12", Qt::Key_F12, none, page(0), A::SwitchPage, 8, true},
        {"Ctrl+F7", Qt::Key_F7, ctrl, page(0), A::SwitchPage, 3, true},
        {"Alt+F4 is the window manager's", Qt::Key_F4, alt, page(3), A::None, -1, false},
        {"Ctrl+Down, files", Qt::Key_Down, ctrl, page(0), A::TakeIn, -1, true},
        {"Ctrl+Down in the work list", Qt::Key_Down, ctrl, [](ShortcutState& s) { s.workListFocused = true; },
         A::None, -1, false},
        {"Shift+Down in the file list", Qt::Key_Down, shift,
         [](ShortcutState& s) { s.fileListFocused = true; }, A::None, -1, false},
        {"Shift+Down from the tree", Qt::Key_Down, shift,
         [](ShortcutState& s) { s.directoryTreeFocused = true; }, A::TakeIn, -1, true},
        {"Down on another page", Qt::Key_Down, ctrl, page(1), A::None, -1, false},
        {"Backspace on a path folder", Qt::Key_Backspace, none,
         [](ShortcutState& s) {
             s.treeNodeImage = 0;
             // The case names give node image 0 as a path folder, 3 as an opened archive and 1 as
             // a sub-folder. Only 0 and 3 with a parent open the parent. A sub-folder, or image 0
             // without a parent, only focuses the tree and leaves the key unhandled.
             s.treeNodeHasParent = true;
         },
         A::OpenParent, -1, true},
        {"Backspace on an opened archive", Qt::Key_Backspace, none,
         [](ShortcutState& s) {
             s.treeNodeImage = 3;
             s.treeNodeHasParent = true;
         },
         A::OpenParent, -1, true},
        {"Backspace on a sub-folder", Qt::Key_Backspace, none,
         [](ShortcutState& s) {
             s.treeNodeImage = 1;
             s.treeNodeHasParent = true;
         },
         A::FocusTreeOnly, -1, false},
        {"Backspace on the root", Qt::Key_Backspace, none, [](ShortcutState& s) { s.treeNodeImage = 0; },
         A::FocusTreeOnly, -1, false},
        {"Backspace on another page", Qt::Key_Backspace, none, page(2), A::None, -1, false},
        {"Alt+Right on the Rename page", Qt::Key_Right, alt, page(8), A::None, -1, false},
        {"Alt+Right", Qt::Key_Right, alt, page(3), A::SwitchPage, 4, true},
        {"Alt+Left on the File page", Qt::Key_Left, alt, page(0), A::None, -1, false},
        {"Alt+Left", Qt::Key_Left, alt, page(1), A::SwitchPage, 0, true},
        {"Right alone", Qt::Key_Right, none, page(3), A::None, -1, false},
        {"Ctrl+S", Qt::Key_S, ctrl, page(5), A::SortByNewName, -1, true},
        {"keys reach an open editor", Qt::Key_F5, none, [](ShortcutState& s) { s.editorVisible = true; },
         A::None, -1, false},
        {"the script editor keeps Ctrl+S", Qt::Key_S, ctrl,
         [](ShortcutState& s) { s.scriptEditorFocused = true; }, A::None, -1, false},
        {"the script editor lets F6 through", Qt::Key_F6, none,
         [](ShortcutState& s) {
             s.page = 5;
             // A focused script editor keeps Ctrl+S for itself but still lets F6 through to switch
             // to page 2. The case before shows that a visible editor swallows F5 entirely.
             s.scriptEditorFocused = true;
         },
         A::SwitchPage, 2, true},
    };
    for (const Case& c : cases) {
        // A fresh state per case keeps fields set by an earlier setup from leaking into the next
        // one.
        ShortcutState state;
        state.key = c.key;
        state.modifiers = c.modifiers;
        c.setup(state);
        const ShortcutDecision decision = FormShortCutDecision(state);
        QVERIFY2(decision.action == c.action, c.name);
        QVERIFY2(decision.handled == c.handled, c.name);
        // The target is compared for page switches and for F3, F4 and F5 whatever their action.
        // For example, F3 on the File page has action None, but its target must still be 0.
        if (c.action == A::SwitchPage || c.key == Qt::Key_F3 || c.key == Qt::Key_F4 || c.key == Qt::Key_F5)
            QVERIFY2(decision.targetPage == c.target, c.name);
        // `dropDownDrives` must be true exactly for F3 cases and false for every other key.
        QVERIFY2(decision.dropDownDrives == (c.key == Qt::Key_F3), c.name);
    }

    // The take-in modes: Ctrl files, Shift folder, Ctrl+Shift sub-folders
    // where the box has them.
    ShortcutState take;
    take.key = Qt::Key_Down;
    take.modifiers = ctrl;
    QCOMPARE(FormShortCutDecision(take).takeMode, 0);
    take.modifiers = shift;
    QCOMPARE(FormShortCutDecision(take).takeMode, 1);
    take.modifiers = ctrl | shift;
    QCOMPARE(FormShortCutDecision(take).takeMode, 2);
    // With `fileSelCount` set to 2, the same Ctrl+Shift yields mode 1 instead of 2, so the
    // sub-folder mode depends on that count.
    take.fileSelCount = 2;
    QCOMPARE(FormShortCutDecision(take).takeMode, 1);
}

// The rows' selection is {T, F, T, F} inside the cycle, and the last two rows carry states 3 and
// 4. Each call returns the mode to pass to the next call.
void UnitsTest::selectCheckCycle() {
    // Rows 4 and 5 are outside the cycle (excluded folders): never changed
    // or counted.
    auto list = records({{true, 0}, {false, 0}, {true, 0}, {false, 0}, {true, 3}, {false, 4}});
    bool changed = false;
    // No in-cycle row is checked at first, so the first call checks all four instead of following
    // the selection. It returns `CycleFollowSelection` again, which means the cycle has not
    // advanced yet.
    int cycle = CycleSelectCheckRecords(CycleFollowSelection, list, &changed);
    QVERIFY(changed);
    QCOMPARE(states(list), (QList<int>{1, 1, 1, 1, 3, 4})); // nothing checked: all
    QCOMPARE(cycle, int(CycleFollowSelection));

    // Following the selection: rows 0 and 2 are selected, giving {1, 0, 1, 0}, and the next mode
    // is inversion.
    cycle = CycleSelectCheckRecords(cycle, list);
    QCOMPARE(states(list), (QList<int>{1, 0, 1, 0, 3, 4})); // the selection
    QCOMPARE(cycle, int(CycleInvertSelection));
    cycle = CycleSelectCheckRecords(cycle, list);
    QCOMPARE(states(list), (QList<int>{0, 1, 0, 1, 3, 4})); // the inverted selection
    QCOMPARE(cycle, int(CycleCheckAll));
    cycle = CycleSelectCheckRecords(cycle, list);
    QCOMPARE(states(list), (QList<int>{1, 1, 1, 1, 3, 4})); // all
    QCOMPARE(cycle, int(CycleFollowSelection));

    // A list of excluded entries only is left alone.
    auto excluded = records({{true, 3}, {false, 4}});
    // `changed` is still true from the first call, so the false seen afterwards shows the function
    // writes the flag rather than only setting it.
    CycleSelectCheckRecords(CycleFollowSelection, excluded, &changed);
    QVERIFY(!changed);
    QCOMPARE(states(excluded), (QList<int>{3, 4}));
}

// Every row starts checked, so the first call really follows the selection, giving {1, 0, 0, 1}.
void UnitsTest::selectCheckRestartsAfterUserChange() {
    auto list = records({{true, 1}, {false, 1}, {false, 1}, {true, 1}});
    int cycle = CycleSelectCheckRecords(CycleFollowSelection, list);
    QCOMPARE(states(list), (QList<int>{1, 0, 0, 1}));
    QCOMPARE(cycle, int(CycleInvertSelection));
    // The user unticks a selected entry: the checks no longer follow the
    // selection, so the cycle starts again with it.
    list[0]->state = 0;
    // The checks {0, 0, 0, 1} no longer match the selection {1, 0, 0, 1}, so the call follows the
    // selection again instead of inverting. It restores {1, 0, 0, 1} and leaves the mode at
    // inversion.
    cycle = CycleSelectCheckRecords(cycle, list);
    QCOMPARE(states(list), (QList<int>{1, 0, 0, 1}));
    QCOMPARE(cycle, int(CycleInvertSelection));
}

void UnitsTest::handoverFrames() {
    // The paths cover a space, LF, CRLF, non-ASCII characters and a null string, all of which must
    // survive one frame round trip.
    const QStringList paths{QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/line\nbreak"),
                            QStringLiteral("/tmp/\r\ncrlf"), QStringLiteral("/日本語/ファイル.txt"),
                            QString()};
    const QByteArray frame = EncodeHandover(HandoverTag, paths);
    qint32 tag = 0;
    QStringList decoded;
    qsizetype consumed = 0;
    // Every prefix is incomplete; the whole frame decodes to the same list.
    for (qsizetype size = 0; size < frame.size(); ++size)
        QCOMPARE(DecodeHandover(frame.left(size), &tag, &decoded, &consumed), HandoverDecode::Incomplete);
    // The bytes appended after the frame show that the decoder stops at the frame's end.
    // `consumed` equals the frame size, leaving the rest for a later frame.
    QCOMPARE(DecodeHandover(frame + "rest", &tag, &decoded, &consumed), HandoverDecode::Complete);
    QCOMPARE(tag, HandoverTag);
    QCOMPARE(decoded, paths);
    QCOMPARE(consumed, frame.size());

    // A frame with an empty list still decodes as complete, not as incomplete.
    const QByteArray empty = EncodeHandover(HandoverTag, {});
    QCOMPARE(DecodeHandover(empty, &tag, &decoded, &consumed), HandoverDecode::Complete);
    QVERIFY(decoded.isEmpty());
}

void UnitsTest::handoverRejectsMalformedFrames() {
    qint32 tag = 0;
    QStringList decoded;
    qsizetype consumed = 0;
    // A size beyond the limit, a count larger than the bytes could hold, an
    // odd string length, and trailing bytes inside the frame.
    QByteArray huge;
    // Only the four size bytes are present, yet the result must be Invalid rather than Incomplete.
    // The decoder rejects an oversized frame from its header alone, without waiting for the body.
    QDataStream(&huge, QIODevice::WriteOnly) << quint32(HandoverMaxFrame + 1);
    QCOMPARE(DecodeHandover(huge, &tag, &decoded, &consumed), HandoverDecode::Invalid);

    // Prefixes a payload with its byte count as a `quint32`. `QDataStream` writes big-endian by
    // default, and that is the header layout these frames use.
    const auto frameOf = [](const QByteArray& payload) {
        QByteArray frame;
        QDataStream(&frame, QIODevice::WriteOnly) << quint32(payload.size());
        return frame + payload;
    };
    QByteArray manyPaths;
    // Tag -1 and a count of 0x7fffffff in an eight-byte payload: no bytes remain for even one
    // entry, so the count is impossible.
    QDataStream(&manyPaths, QIODevice::WriteOnly) << qint32(-1) << quint32(0x7fffffff);
    QCOMPARE(DecodeHandover(frameOf(manyPaths), &tag, &decoded, &consumed), HandoverDecode::Invalid);

    QByteArray oddString;
    {
        QDataStream out(&oddString, QIODevice::WriteOnly);
        // This follows `QDataStream`'s `QString` layout, a `quint32` byte length then UTF-16 data.
        // A length of 3 cannot hold whole two-byte code units.
        out << qint32(-1) << quint32(1) << quint32(3);
        out.writeRawData("abc", 3);
    }
    QCOMPARE(DecodeHandover(frameOf(oddString), &tag, &decoded, &consumed), HandoverDecode::Invalid);

    QByteArray trailing;
    // The count is 0, yet four more bytes (the 7) follow inside the frame. Bytes left over within
    // a frame make it Invalid.
    QDataStream(&trailing, QIODevice::WriteOnly) << qint32(-1) << quint32(0) << quint32(7);
    QCOMPARE(DecodeHandover(frameOf(trailing), &tag, &decoded, &consumed), HandoverDecode::Invalid);
}

void UnitsTest::handoverAbsolutePaths() {
    const QString current = QDir::currentPath();
    // A relative name is joined to the current directory, while `.`, `..` and a trailing slash are
    // resolved away. `/` stays `/`, a newline is kept as an ordinary character, and an empty input
    // stays empty.
    QCOMPARE(HandoverAbsolutePath(QStringLiteral("a.txt")), current + QStringLiteral("/a.txt"));
    QCOMPARE(HandoverAbsolutePath(QStringLiteral("/x/./y/../z/")), QStringLiteral("/x/z"));
    QCOMPARE(HandoverAbsolutePath(QStringLiteral("/")), QStringLiteral("/"));
    QCOMPARE(HandoverAbsolutePath(QStringLiteral("/x/line\nbreak")), QStringLiteral("/x/line\nbreak"));
    QCOMPARE(HandoverAbsolutePath(QString()), QString());
}

void UnitsTest::handoverThroughTheSocket() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // `encodeName` gives the bytes the file system uses for the path, which is what `bind`,
    // `connect` and `lstat` take.
    const QByteArray socketPath = QFile::encodeName(HandoverSocketPath(folder.path()));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // No terminating zero is copied; the zero-initialised `address` supplies it after the copied
    // bytes.
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    // Returns a connected handle, or an empty `SocketHandle` when `connect` fails, which lets
    // callers test the result with `valid()`.
    const auto connectRaw = [&] {
        SocketHandle socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        return ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                   ? std::move(socket)
                   : SocketHandle();
    };
    // The socket of an instance that ended: nobody listens on it.
    {
        // Binding creates the socket file, and the handle leaves scope without ever listening. The
        // file remains with nobody behind it, so a connect to it fails and `server.listen` must
        // cope with the leftover file.
        const SocketHandle stale(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        QCOMPARE(::bind(stale.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    QVERIFY(!connectRaw().valid());

    QStringList received;
    {
        HandoverServer server;
        QVERIFY2(server.listen(folder.path()), qPrintable(server.errorString()));
        struct stat info {};
        // `lstat` checks the path itself rather than anything it might link to. Zero bits under
        // 0077 mean neither group nor others have any access.
        QCOMPARE(::lstat(socketPath.constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(info.st_mode & 0077, 0u);
        connect(&server, &HandoverServer::handover, this,
                [&](qint32 tag, const QStringList& paths, HandoverReply* reply) {
                    QCOMPARE(tag, HandoverTag);
                    received = paths;
                    HandoverServer::acknowledge(reply);
                });

        // Bytes that are no hand-over end their connection; the server goes on.
        const SocketHandle stranger = connectRaw();
        QVERIFY(stranger.valid());
        // A size field of 0xffffffff cannot be a valid frame. `MSG_NOSIGNAL` keeps a closed peer
        // from raising SIGPIPE in the test process.
        QCOMPARE(::send(stranger.get(), "\xff\xff\xff\xff", 4, MSG_NOSIGNAL), 4);
        char byte = 0;
        // With `MSG_DONTWAIT` the call returns -1 while the connection is still open.
        // `QTRY_COMPARE` keeps running the event loop until the server closes it and `recv`
        // reports 0.
        QTRY_COMPARE(::recv(stranger.get(), &byte, 1, MSG_DONTWAIT), 0);

        // A later start hands its paths over (in pieces, as a large list
        // arrives) and gets the acknowledgement once they were taken.
        QStringList paths{QStringLiteral("/tmp/line\nbreak"), QStringLiteral("/日本語/ファイル.txt")};
        // About 20000 extra paths make the frame large enough to arrive over several reads.
        for (int i = 0; i < 20000; ++i)
            paths.append(QStringLiteral("/tmp/many/%1.txt").arg(i));
        // The first lock is held here as the running instance's lock, while the second is the one
        // handed to `SendHandover` for the later start.
        QLockFile firstLock(SingleInstanceLockPath(folder.path()));
        QVERIFY(firstLock.tryLock(0));
        QLockFile secondLock(SingleInstanceLockPath(folder.path()));
        // A failed check here must not wait the minute of a real start.
        const HandoverTiming timing{std::chrono::milliseconds(5000), std::chrono::milliseconds(100),
                                    std::chrono::milliseconds(10000)};
        // `SendHandover` runs on another thread because the server's reading and the handler need
        // this thread's event loop. `QTRY_COMPARE` spins that loop until all paths have arrived.
        auto sent = std::async(std::launch::async,
                               [&] { return SendHandover(folder.path(), paths, secondLock, timing); });
        QTRY_COMPARE(received.size(), paths.size());
        QCOMPARE(received, paths);
        QCOMPARE(sent.get(), HandoverResult::Acknowledged);
    }
    // The socket goes with the server: a later start finds nobody.
    QVERIFY(!QFileInfo::exists(QFile::decodeName(socketPath)));
}

void UnitsTest::scriptMarks() {
    ScriptEdit editor;
    editor.resize(300, 120);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));

    // An empty editor shows only the end mark.
    QList<ScriptEditMark> marks = editor.marksIn(editor.viewport()->rect());
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.first().kind, ScriptEditMark::End);
    QCOMPARE(marks.first().position, 0);

    // The literal is split so the hex escape stops at U+3000 instead of swallowing the "c". The
    // positions are a 0, tab 1, b 2, line break 3, U+3000 4 and c 5, so the end mark sits at 6.
    editor.setPlainText(QStringLiteral("a\tb\n\x3000"
                                       "c"));
    marks = editor.marksIn(editor.viewport()->rect());
    QCOMPARE(marks.size(), 4);
    QCOMPARE(marks[0].kind, ScriptEditMark::Tab);
    QCOMPARE(marks[0].position, 1);
    QCOMPARE(marks[1].kind, ScriptEditMark::LineEnd);
    QCOMPARE(marks[1].position, 3);
    QCOMPARE(marks[2].kind, ScriptEditMark::WideSpace);
    QCOMPARE(marks[2].position, 4);
    QCOMPARE(marks[3].kind, ScriptEditMark::End);
    QCOMPARE(marks[3].position, 6);
    // The second line lies below the first.
    QVERIFY(marks[2].rect.top() > marks[0].rect.top());
    QCOMPARE(ScriptEdit::markText(ScriptEditMark::LineEnd), QStringLiteral("↓"));
    QCOMPARE(ScriptEdit::markText(ScriptEditMark::End), QStringLiteral("[END]"));

    // Painted: the end mark leaves ink right of the last character.
    const QImage image = editor.viewport()->grab().toImage();
    const QColor base = editor.palette().color(QPalette::Base);
    bool ink = false;
    const QRect end = marks[3].rect.intersected(image.rect());
    for (int y = end.top(); y <= end.bottom() && !ink; ++y) {
        for (int x = end.left(); x <= end.right() && !ink; ++x)
            ink = image.pixelColor(x, y) != base;
    }
    QVERIFY(ink);
}

void UnitsTest::scriptMarksFollowSelectionAndOffset() {
    ScriptEdit editor;
    editor.resize(300, 120);
    editor.setPlainText(QStringLiteral("x\ty"));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QRect plain = editor.marksIn(editor.viewport()->rect()).first().rect;
    QVERIFY(!editor.marksIn(editor.viewport()->rect()).first().selected);

    QTextCursor cursor = editor.textCursor();
    // A selection from 1 to 2 covers just the tab, whose mark must then be reported as selected.
    cursor.setPosition(1);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    QVERIFY(editor.marksIn(editor.viewport()->rect()).first().selected);

    // An offset of (2, 1) moves the tab mark by exactly that many pixels from where it was without
    // an offset.
    editor.setMarkOffset(2, 1);
    const QList<ScriptEditMark> shifted = editor.marksIn(editor.viewport()->rect());
    QCOMPARE(shifted.first().rect.topLeft(), plain.topLeft() + QPoint(2, 1));
    // The end mark keeps its place.
    editor.setMarkOffset(0, 0);
    const QRect endPlain = editor.marksIn(editor.viewport()->rect()).last().rect;
    // A (5, 5) offset leaves the end mark's rectangle identical to its rectangle at (0, 0).
    editor.setMarkOffset(5, 5);
    QCOMPARE(editor.marksIn(editor.viewport()->rect()).last().rect, endPlain);
    // Offsets are limited to eight pixels either way.
    editor.setMarkOffset(-20, 20);
    QCOMPARE(editor.markOffsetX(), -8);
    QCOMPARE(editor.markOffsetY(), 8);
}

void UnitsTest::scriptTabsStopEveryFourCells() {
    ScriptEdit editor;
    editor.resize(300, 120);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Line one is a tab then x. Line two starts at position 3, with a–e at 3 to 7, a tab at 8 and
    // y at 9.
    editor.setPlainText(QStringLiteral("\tx\nabcde\ty"));
    // The distance of a position from the start of its line, in pixels.
    const auto indent = [&editor](int lineStart, int position) {
        QTextCursor cursor(editor.document());
        cursor.setPosition(position);
        const int x = editor.cursorRect(cursor).left();
        cursor.setPosition(lineStart);
        return x - editor.cursorRect(cursor).left();
    };
    QCOMPARE(indent(0, 1), 4 * editor.cellWidth());
    // After five cells of text the tab moves y to the next stop, cell 8, and not to cell 6 or 5 +
    // 4.
    QCOMPARE(indent(3, 9), 8 * editor.cellWidth());
}

void UnitsTest::scriptMarksStayOutOfMargins() {
    ScriptEdit editor;
    editor.resize(300, 120);
    // A ten-pixel margin puts the formatting rectangle's left edge well inside the viewport. The
    // -8 offset then pulls the first tab mark left of it.
    editor.document()->setDocumentMargin(10);
    editor.setPlainText(QStringLiteral("\t\t\t"));
    editor.setMarkOffset(-8, 0);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QList<ScriptEditMark> marks = editor.marksIn(editor.viewport()->rect());
    const QRect text = editor.formattingRect();
    QVERIFY(marks.first().rect.left() < text.left()); // it would reach into the margin
    const QImage image = editor.viewport()->grab().toImage();
    const QColor base = editor.palette().color(QPalette::Base);
    // Every pixel left of the text on the first line must still be the base colour, so the mark
    // that would reach into the margin is clipped there.
    for (int y = text.top(); y < text.top() + editor.lineHeight(); ++y) {
        for (int x = 0; x < text.left(); ++x)
            QCOMPARE(image.pixelColor(x, y), base);
    }
}

void UnitsTest::exceptionInHandlerIsShownAndRunGoesOn() {
    // Both posted events are dispatched by the single `processEvents` call. Their exceptions must
    // reach the reporter in posting order instead of ending the run.
    KaldroApplication::setExceptionReporter(recordException);
    reported.clear();
    Thrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(QEvent::User + 1)));
    QCoreApplication::processEvents();
    QCOMPARE(reported.size(), 2);
    QCOMPARE(reported[0], QStringLiteral("broken handler"));
    // The int carries no text, so it is reported as an empty message. `exceptionText` turns that
    // empty message into the general Japanese error sentence.
    QCOMPARE(reported[1], QString());
    QCOMPARE(KaldroApplication::exceptionText(reported[1]),
             QStringLiteral("予期しないエラーが発生しました。"));
    // Events after them are handled as usual.
    bool ran = false;
    // A call queued to the same object after the throws must still run, which shows dispatch
    // carries on normally.
    QMetaObject::invokeMethod(
        &thrower, [&ran] { ran = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    QVERIFY(ran);
    // Removing the reporter stops later tests from appending to `reported`.
    KaldroApplication::setExceptionReporter(nullptr);
}

void UnitsTest::japaneseFontAvailable() {
    // Without a Japanese font every Japanese text is drawn as boxes.
    bool japanese = false;
    // Any Japanese-capable family whose name contains IPA, Gothic or CJK counts as a Japanese font
    // here.
    for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese)) {
        if (family.contains(QStringLiteral("IPA")) || family.contains(QStringLiteral("Gothic")) ||
            family.contains(QStringLiteral("CJK")))
            japanese = true;
    }
    QVERIFY2(japanese, "no Japanese font is installed (fonts-ipafont-gothic)");
    // The window layouts' font names resolve to it.
    const QFontInfo ui{QFont(JapaneseUiFontFamily())};
    QVERIFY2(QFontDatabase::writingSystems(ui.family()).contains(QFontDatabase::Japanese),
             qPrintable(ui.family()));
    const QFontInfo fixed{QFont(JapaneseFixedFontFamily())};
    QVERIFY2(QFontDatabase::writingSystems(fixed.family()).contains(QFontDatabase::Japanese),
             qPrintable(fixed.family()));
    // The window font, asked for under the family that stands in, is the
    // font the name itself gives, with the same size and the same widths of
    // half- and full-width letters.
    QFont named(JapaneseUiFontFamily());
    named.setPixelSize(12);
    const QFont window = JapaneseUiFont(12);
    // `JapaneseUiFont(12)` must resolve to the same family as a plain font built from the family
    // name with a pixel size of 12. It must also give identical text advance and height for a
    // sample of full-width, half-width and digit text.
    QCOMPARE(QFontInfo(window).family(), QFontInfo(named).family());
    QCOMPARE(QFontInfo(window).pixelSize(), 12);
    const QString sample = QStringLiteral("ファイル名 ＡＢＣ abc 2024/05/03");
    QCOMPARE(QFontMetrics(window).horizontalAdvance(sample), QFontMetrics(named).horizontalAdvance(sample));
    QCOMPARE(QFontMetrics(window).height(), QFontMetrics(named).height());
}

void UnitsTest::qtTextsInJapanese() {
    // Qt's standard buttons read "はい", "いいえ", "キャンセル".
    const QString yes = QCoreApplication::translate("QPlatformTheme", "&Yes");
    QVERIFY2(yes.contains(QStringLiteral("はい")), qPrintable(yes));
    QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel").contains(QStringLiteral("キャンセル")));
}

// The program's file dialog on a folder with a file of five bytes: Qt's own
// dialog, whose size and date columns read as in Japanese whatever the
// process locale (the tests run under C.UTF-8, where Qt's list would say
// "5 bytes" and "15 Dec 2026"), and the file chosen comes back.
void UnitsTest::fileDialogsWordSizesAndDatesInJapanese() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString small = folder.filePath(QStringLiteral("small.txt"));
    QFile file(small);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    // A folder, and a file of a type the MIME database describes in English only.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    QFile toml(folder.filePath(QStringLiteral("cfg.toml")));
    QVERIFY(toml.open(QIODevice::WriteOnly));
    toml.write("a = 1\n");
    toml.close();
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QStringList types;

    QStringList row;
    bool native = true;
    QTimer poll;
    // The timer keeps firing inside the modal dialog's own event loop. Each tick looks for the
    // active `QFileDialog` and its widget-based tree view, named "treeView".
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* view = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
        if (!view || !view->model())
            return;
        const QAbstractItemModel* model = view->model();
        const QModelIndex root = view->rootIndex();
        // The model fills in asynchronously, so ticks return until all three entries (`small.txt`,
        // `sub` and `cfg.toml`) are listed.
        if (model->rowCount(root) < 3)
            return;
        types.clear();
        // Column 2 is read as the type of every row, for the comparison after the dialog closes.
        for (int r = 0; r < model->rowCount(root); ++r)
            types.append(model->index(r, 2, root).data().toString());
        for (int r = 0; r < model->rowCount(root); ++r) {
            // Only the `small.txt` row is taken, and only once its date column (3) is filled. An
            // earlier tick could see the name before the details are loaded.
            if (model->index(r, 0, root).data().toString() != QStringLiteral("small.txt") ||
                model->index(r, 3, root).data().toString().isEmpty())
                continue;
            for (int column = 0; column < model->columnCount(root); ++column)
                row.append(model->index(r, column, root).data().toString());
            native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            // The timer stops before accepting, so no later tick acts on a dialog that is closing.
            // Accepting makes `ChooseFileToOpen` return with the current file.
            poll.stop();
            static_cast<QDialog*>(dialog)->accept();
            return;
        }
    });
    poll.start(10);
    const QString chosen =
        ChooseFileToOpen(nullptr, QStringLiteral("プログラム"), small, QStringLiteral("全てのファイル (*)"));
    QCOMPARE(chosen, small);
    QVERIFY(!native);
    QCOMPARE(row.size(), 4);
    // The size column must read exactly as a Japanese locale formats five bytes, and that text
    // contains バイト.
    QCOMPARE(row[1], japanese.formattedDataSize(5));
    QVERIFY2(row[1].contains(QStringLiteral("バイト")), qPrintable(row[1]));
    // The date must equal the Japanese short format of the file's modification time. None of the
    // English month or AM/PM words may appear in it.
    QCOMPARE(row[3], japanese.toString(QFileInfo(small).lastModified(), QLocale::ShortFormat));
    const QRegularExpression english(QStringLiteral("Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec|AM|PM"));
    QVERIFY2(!row[3].contains(english), qPrintable(row[3]));
    // Every type name is Japanese: the folder's too.
    types.sort();
    QCOMPARE(types, QStringList({QStringLiteral("TOML ファイル"), QStringLiteral("フォルダ"), row[2]}));
    QVERIFY2(row[2].contains(QStringLiteral("テキスト")), qPrintable(row[2]));
}

// Started programs get the environment the user started the program with:
// the Japanese set-up and the dialogs change no language variable.
void UnitsTest::startedProgramsKeepTheUsersLanguage() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString seen = folder.filePath(QStringLiteral("seen.txt"));
    // `eval` expands the variable whose name is in `v`, writing one "NAME=value" line per variable
    // into the file given as `$1`.
    const QString script = QStringLiteral("for v in LANG LANGUAGE LC_ALL LC_TIME LC_NUMERIC; do "
                                          "eval \"echo $v=\\$$v\"; done > \"$1\"");
    const ExternalRunResult result = RunProgram(
        {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), seen}, true});
    QVERIFY(result.started);
    QFile file(seen);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Empty lines are skipped, and the rest must equal the values captured at the very start of
    // `main`, so nothing since then changed what a started program sees.
    QCOMPARE(QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts), startLanguage);
}

int main(int argc, char** argv) {
    // The values are captured before the application object and the Japanese set-up exist, so the
    // comparison uses the user's original environment.
    startLanguage = languageVariables();
    // Started as the program starts: the font configuration read ahead.
    PreloadFontConfiguration();
    KaldroApplication app(argc, argv);
    SetupJapanese(app);
    UnitsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_units.moc"
