#include "mainwindow/kaldroapplication.h"

#include "widgets/filedialogs.h"

#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QThread>
#include <QTranslator>
#include <QWidget>

#include <fontconfig/fontconfig.h>

#include <exception>
#include <future>

namespace {

KaldroApplication::ExceptionReporter& reporter() {
    static KaldroApplication::ExceptionReporter current = nullptr;
    return current;
}

void showException(const QString& message) {
    if (reporter()) {
        reporter()(message);
        return;
    }
    // A second exception while the box is up is reported on stderr only:
    // one box at a time.
    static bool showing = false;
    if (showing) {
        qWarning("KALDRO: %s", qUtf8Printable(message));
        return;
    }
    showing = true;
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("KALDRO"),
                          KaldroApplication::exceptionText(message));
    showing = false;
}

// How many events are being handled at this moment: 1 inside a handler
// called from the main event loop, more inside an event that a handler's
// own loop (a modal window, a long operation letting events through)
// delivers. Counted per thread: only the window thread's count tells
// anything.
int& depth() {
    static thread_local int current = 0;
    return current;
}

} // namespace

KaldroApplication::KaldroApplication(int& argc, char** argv)
    : QApplication(argc, argv) {}

bool KaldroApplication::atOuterLevel() {
    if (!qobject_cast<KaldroApplication*>(QCoreApplication::instance()))
        return true;
    return QThread::currentThread()->loopLevel() == 1 && depth() <= 1;
}

bool KaldroApplication::notify(QObject* receiver, QEvent* event) {
    struct Nesting {
        Nesting() { ++depth(); }
        ~Nesting() { --depth(); }
    } nesting;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showException(QString());
    }
    return false;
}

void KaldroApplication::setExceptionReporter(ExceptionReporter newReporter) {
    reporter() = newReporter;
}

QString KaldroApplication::exceptionText(const QString& message) {
    if (message.isEmpty())
        return QStringLiteral("予期しないエラーが発生しました。");
    return message;
}

namespace {

// The font configuration being read on a helper thread (see
// PreloadFontConfiguration).
std::future<void>& fontConfigurationRead() {
    static std::future<void> read;
    return read;
}

// The fonts that stand in for the window font, in the order asked for.
// The first has full-width letters and digits twice as wide as the
// half-width ones, so that the two kinds of a name look different.
QStringList standInFamilies() {
    return {QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic")};
}

// The families the window font is asked for under (see SetupJapanese);
// empty: under its own name. SetupJapanese leaves them to be settled by the
// first window font, so that the font configuration is waited for only then.
struct UiFontFamilies {
    bool settled = true;
    QStringList families;
};

UiFontFamilies& uiFontFamilies() {
    static UiFontFamilies families;
    return families;
}

// The window font is asked for under the family that stands in, from the
// first stand-in installed on, as Qt would pick it for the missing name:
// the same font and the same fallbacks after it, without looking the
// missing name up again for every kind of script in every text.
const QStringList& settledUiFontFamilies() {
    UiFontFamilies& ui = uiFontFamilies();
    if (ui.settled)
        return ui.families;
    ui.settled = true;
    ui.families.clear();
    if (fontConfigurationRead().valid())
        fontConfigurationRead().get();
    const QStringList installed = QFontDatabase::families();
    if (!installed.contains(JapaneseUiFontFamily(), Qt::CaseInsensitive)) {
        const QStringList standIns = standInFamilies();
        for (qsizetype first = 0; first < standIns.size(); ++first) {
            if (installed.contains(standIns.at(first), Qt::CaseInsensitive)) {
                ui.families = standIns.mid(first);
                break;
            }
        }
    }
    return ui.families;
}

} // namespace

QString JapaneseUiFontFamily() {
    return QStringLiteral("MS UI Gothic");
}

QFont JapaneseUiFont(int pixelSize) {
    QFont font(JapaneseUiFontFamily());
    if (const QStringList& families = settledUiFontFamilies(); !families.isEmpty())
        font.setFamilies(families);
    font.setPixelSize(pixelSize);
    return font;
}

void PreloadFontConfiguration() {
    // Reading the configuration files and the list of fonts is a good part
    // of a start. Qt reads them through the same call when the first text is
    // measured; made here, they are read while the application object sets
    // up its platform, and Qt's call finds them loaded.
    fontConfigurationRead() = std::async(std::launch::async, [] { FcInit(); });
}

QString JapaneseFixedFontFamily() {
    return QStringLiteral("ＭＳ ゴシック");
}

void SetupJapanese(QApplication& app) {
    const QStringList standIns = standInFamilies();
    QFont::insertSubstitutions(JapaneseUiFontFamily(), standIns);
    QFont::insertSubstitutions(JapaneseFixedFontFamily(), standIns);
    uiFontFamilies().settled = false;

    // Numbers, dates and Qt's own texts (file dialogs, standard buttons) in Japanese.
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    auto* translator = new QTranslator(&app);
    if (translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
        InstallFileDialogTexts(app, translator);
    } else {
        delete translator;
    }
}
