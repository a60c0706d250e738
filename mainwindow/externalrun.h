#pragma once

// Programs started for the external editor and the external tools: always
// with an argument list, never through a shell, so that blanks, quotes and
// shell characters in paths and names stay inert.

#include <QString>
#include <QStringList>

struct ExternalCommand {
    QString program;
    QStringList arguments;
    // Started without a terminal and with its output discarded (a window of
    // a desktop program cannot be kept hidden).
    bool hidden = false;
};

struct ExternalRunResult {
    bool started = false;
    // When not started: an errno value of the reason (ENOENT no such
    // program, EACCES not executable, ENOEXEC any other reason), and the
    // system's text.
    int errorCode = 0;
    QString errorText;
    // How long the program ran.
    qint64 elapsedMs = 0;
};

// Starts the program and returns when it has ended or could not start;
// the event loop runs meanwhile.
ExternalRunResult RunProgram(const ExternalCommand& command);

// The notice of a program that could not start: "ShellExecute Error" and
// the code, then the program and the reason.
QString ExternalRunErrorText(const ExternalCommand& command, const ExternalRunResult& result);

// The editor used when the option Editor is empty: the first desktop text
// editor of a short list found on the PATH, else "xdg-open".
QString DefaultEditorProgram();

// A tool's arguments: its parameter text split like a command line (blanks
// separate, double quotes group, a tripled quote stands for one quote), then
// every occurrence of the placeholder (case-sensitive; an empty placeholder
// replaces nothing) replaced inside each argument by `path`.
QStringList ToolArguments(const QString& parameters, const QString& placeholder, const QString& path);
