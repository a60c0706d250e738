#pragma once

// The application object of the program: Japanese fonts and Qt's Japanese
// texts, and an event dispatch that survives an unexpected exception.

#include <QApplication>
#include <QFont>
#include <QString>

class KaldroApplication : public QApplication {
    Q_OBJECT
public:
    KaldroApplication(int& argc, char** argv);

    // An exception that escapes an event handler is shown in a message box
    // and the program keeps running; the event counts as not handled.
    bool notify(QObject* receiver, QEvent* event) override;

    // True when the event being handled came straight from the main event
    // loop (no handler's own loop is running under it), so that the window
    // may close and the loop end. Always true under another application
    // object (tests).
    static bool atOuterLevel();

    // How an escaped exception is shown. Tests replace it to avoid a modal box.
    using ExceptionReporter = void (*)(const QString& message);
    static void setExceptionReporter(ExceptionReporter reporter);

    // The text shown for an exception: its message, or a general text when
    // it carries none.
    static QString exceptionText(const QString& message);
};

// The Japanese set-up every window of the program relies on: the font
// names of the window layouts ("MS UI Gothic", "ＭＳ ゴシック") are mapped to
// the IPA fonts, and Qt's own texts (standard buttons) are loaded in
// Japanese. Call once after the application object exists.
void SetupJapanese(QApplication& app);

// Starts reading the font configuration (fontconfig's files and its list of
// fonts) on a helper thread; call just before the application object is
// made. The first window font (JapaneseUiFont after SetupJapanese) waits
// for it before it asks for the list of fonts.
void PreloadFontConfiguration();

// The fonts of the windows: the window font and the fixed-width editor font.
QString JapaneseUiFontFamily();
QString JapaneseFixedFontFamily();

// The window font at the given size in pixels, asked for under the family
// that stands in for it where the machine lacks it (set by SetupJapanese).
QFont JapaneseUiFont(int pixelSize);
