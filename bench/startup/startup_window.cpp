// One whole start of the program to its first shown window, as main.cpp
// starts it (offscreen unless QT_QPA_PLATFORM says otherwise), with the
// program folder KALDRO_STARTUP_FOLDER (its plug-ins and settings). It
// prints the milliseconds from KALDRO_LAUNCH_NS (the launcher's CLOCK_REALTIME
// just before the start, in nanoseconds) to the window shown, and ends
// there: compare_startup.sh sets this beside startup_minimal, a bare Qt
// main window started the same way.

#include "engine/text/appdirs.h"
#include "mainwindow/formmain.h"
#include "mainwindow/kaldroapplication.h"
#include "mainwindow/mainglobals.h"

#include "launchclock.h"

#include <QCoreApplication>
#include <QTest>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    setExeDirOverride(qEnvironmentVariable("KALDRO_STARTUP_FOLDER"));
    QCoreApplication::setApplicationName(ProgramTitle.toString());
    PreloadFontConfiguration();
    KaldroApplication app(argc, argv);
    SetupJapanese(app);
    TFormMain form;
    form.show();
    reportShown(QTest::qWaitForWindowExposed(&form));
}
