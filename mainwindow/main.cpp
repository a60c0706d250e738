// The program entry: one running KALDRO per user. A start that finds one
// running hands its paths over and ends (it needs no display for that);
// otherwise it opens the main window.

#include "engine/text/appdirs.h"
#include "mainwindow/formmain.h"
#include "mainwindow/kaldroapplication.h"
#include "mainwindow/mainglobals.h"
#include "mainwindow/singleinstance.h"
#include "mainwindow/terminationsignals.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QSessionManager>

#include <cstdio>

namespace {

QStringList absolutePaths(const QStringList& arguments) {
    QStringList paths;
    for (const QString& argument : arguments.mid(1))
        paths.append(HandoverAbsolutePath(argument));
    return paths;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(ProgramTitle.toString());
    const QString folder = SingleInstanceFolder();
    QLockFile lock(SingleInstanceLockPath(folder));
    // Only a lock whose process is gone is stale, however old it is.
    lock.setStaleLockTime(0);
    const bool haveLock = folder.isEmpty() || lock.tryLock(0) || lock.error() != QLockFile::LockFailedError;

    if (!haveLock) {
        QCoreApplication app(argc, argv);
        const HandoverResult result =
            SendHandover(folder, absolutePaths(QCoreApplication::arguments()), lock);
        // The status tells whether the running instance took the paths.
        if (result == HandoverResult::Acknowledged)
            return 0;
        // The terminal that started this one learns why nothing opened.
        if (result == HandoverResult::NoInstance)
            std::fputs("KALDRO: 起動中の KALDRO が応答しないため、パスを渡せませんでした。\n", stderr);
        if (result == HandoverResult::Sent)
            std::fputs("KALDRO: 起動中の KALDRO からパスを開いたという返事がありませんでした。\n", stderr);
        if (result != HandoverResult::BecameFirst)
            return 1;
    }

    PreloadFontConfiguration();
    KaldroApplication app(argc, argv);
    SetupJapanese(app);
    TFormMain form(absolutePaths(QCoreApplication::arguments()));
    // The end of the desktop session and the termination signals (logout,
    // shutdown, a closed terminal, Ctrl+C) end the program as its Exit
    // command does, with the files saved.
    const TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &form, &TFormMain::EndSession);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager&) { form.EndSession(); });
    form.show();

    // Later starts reach this instance from now on.
    HandoverServer server;
    QObject::connect(&server, &HandoverServer::handover, &form, &TFormMain::WMCopyData);
    if (!folder.isEmpty() && !server.listen(folder))
        std::fprintf(stderr, "KALDRO: 後から起動した KALDRO のパスを受け取れません: %s\n",
                     qUtf8Printable(server.errorString()));
    const int result = app.exec();
    return result == 0 ? 0 : result;
}
