// The yardstick of compare_startup.sh: a bare Qt main window with a menu
// bar and a status bar, started and shown the way startup_window starts the
// program; it prints the milliseconds from KALDRO_LAUNCH_NS to the window
// shown and ends there.

#include "launchclock.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(800, 600);
    window.show();
    reportShown(QTest::qWaitForWindowExposed(&window));
}
