#pragma once

// Where the program's files live.
//
// ExeDir: the folder of the running program (plug-ins and help).
// DataDir: settings, data, temporary text and registered script files; the
// program's own folder when it is writable (portable use), else
// $XDG_CONFIG_HOME/KALDRO (by default ~/.config/KALDRO), created user-only.

#include <QString>

// The folder of the running program, without a trailing "/".
QString ExeDir();

// The folder for the program's own files, created when missing.
QString DataDir();

// The data folder under the user's configuration folder, used when the
// program's own folder is not writable; created when missing unless
// `create` is false.
QString FallbackDataDir(bool create = true);

// The data folder for the given program folder and environment: `exeDir`
// when it is a writable folder, else `xdgConfigHome` + "/KALDRO" (when
// `xdgConfigHome` is an absolute path) or `home` + "/.config/KALDRO". A new
// folder is created with mode 0700. When it cannot be created the path is
// still returned and `error` (when given) says why.
QString resolveDataDir(const QString& exeDir, const QString& xdgConfigHome, const QString& home,
                       QString* error = nullptr);

// Redirects ExeDir() (and so DataDir()) to `dir`; an empty text restores the
// real folder. For tests and for running from another folder.
void setExeDirOverride(const QString& dir);
