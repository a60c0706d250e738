#include "widgets/windowroutines.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

constexpr int ActivationGraceMs = 250;

QString& openerProgram() {
    static QString program;
    return program;
}

} // namespace

int MessageDlgCentered(const QString& text, MsgDlgType type, int left, int width, int top, int height,
                       QWidget* parent) {
    const bool warning = type == MsgDlgType::Warning;
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Question,
                    warning ? QStringLiteral("警告") : QStringLiteral("確認"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setEscapeButton(QMessageBox::No);
    box.move(left + width / 2 - 100, top + height / 2 - 50);
    const int result = box.exec();
    return result == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
}

void ForceForeground(QWidget* window) {
    if (!window)
        return;
    window = window->window();
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    if (window->isActiveWindow())
        return;
    // Activation is asynchronous under X11 and Wayland; ask for attention
    // only when the window manager has not given the window the focus soon.
    QTimer::singleShot(ActivationGraceMs, window, [window] {
        if (!window->isActiveWindow())
            QApplication::alert(window);
    });
}

void OpenWithDesktop(const QString& path, QObject* context, const std::function<void()>& failed) {
    OpenWithDesktop(QUrl::fromLocalFile(path), context, failed);
}

void OpenWithDesktop(const QUrl& url, QObject* context, const std::function<void()>& failed) {
    const QString opener = openerProgram().isEmpty()
                               ? QStandardPaths::findExecutable(QStringLiteral("xdg-open"))
                               : openerProgram();
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(url))
            failed();
        return;
    }
    // No parent: the application the opener starts may outlive this program,
    // and the opener is not stopped when the program ends.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments(
        {url.isLocalFile() && !url.hasFragment() ? url.toLocalFile() : QString::fromLatin1(url.toEncoded())});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    // An opener that cannot open the file says so at once ("no method
    // available"); one still running after a while has become or started
    // the application, and how that ends is no answer to the opening.
    const QDeadlineTimer watch(DesktopOpenerWatchMs);
    QObject::connect(process, &QProcess::finished, context,
                     [failed, watch](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) && !watch.hasExpired())
                             failed();
                     });
    QObject::connect(process, &QProcess::errorOccurred, context, [failed](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            failed();
    });
    process->start();
}

void setDesktopOpenerProgram(const QString& program) {
    openerProgram() = program;
}

QList<QImage> ProgramIconImages() {
    // Read as PNG by name: a file added to an icon is probed by every image
    // format plug-in, each loaded for it, which takes the start longer than
    // decoding both images.
    // Converted to the format pixmaps with transparency keep their pixels
    // in, so that the icon's pixmaps share them instead of converting every
    // pixel on the window thread.
    QList<QImage> images;
    for (const QString& name :
         {QStringLiteral(":/kaldro/icons/kaldro-48.png"), QStringLiteral(":/kaldro/icons/kaldro-256.png")})
        images.append(QImage(name, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return images;
}

QIcon ProgramIcon(const QList<QImage>& images) {
    QIcon icon;
    for (const QImage& image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}
