#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

class QObject;
class QUrl;
class QWidget;

enum class MsgDlgType {
    Warning,      // notices
    Confirmation, // questions such as "削除しますか？"
};

// A modal question with the buttons Yes and No, placed at
// x = left + width / 2 - 100, y = top + height / 2 - 50 in screen
// coordinates (the caller passes the bounds of its window). Returns
// QMessageBox::Yes or QMessageBox::No; closing the box counts as No.
int MessageDlgCentered(const QString& text, MsgDlgType type, int left, int width, int top, int height,
                       QWidget* parent = nullptr);

// Brings a window of this program to the front and activates it. Where the
// window manager refuses the activation, the window asks for attention.
void ForceForeground(QWidget* window);

// Opens a file with the desktop's default application for its type, through
// the desktop's opener ("xdg-open", run with the path as its one argument)
// or, without one, through Qt's desktop services. When no application
// opens the file, `failed` is called: at once, or when the opener ends with
// an error soon after its start (the time DesktopOpenerWatch; an opener
// that becomes the application and ends later with an error of its own is
// not taken for a failure). The answer is dropped when `context` goes first.
void OpenWithDesktop(const QString& path, QObject* context, const std::function<void()>& failed);
// The same for an address: a local file with a place on it ("#anchor") or
// any other address goes to the opener as the address.
void OpenWithDesktop(const QUrl& url, QObject* context, const std::function<void()>& failed);

inline constexpr int DesktopOpenerWatchMs = 10000;

// Replaces the desktop's opener by another program, run the same way
// (tests); an empty text restores "xdg-open".
void setDesktopOpenerProgram(const QString& program);

// The images of the program's icon, drawn for 48 and 256 pixels. Decoding
// them touches no widget or pixmap, so any thread may do it.
QList<QImage> ProgramIconImages();
// The program's icon made from those images (on the window's thread).
QIcon ProgramIcon(const QList<QImage>& images = ProgramIconImages());
