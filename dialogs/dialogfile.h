#pragma once

// What the dialogs share: the edit of their sections of the settings file
// (read, change, saved atomically as a whole) and the way they tell the user
// about a failure.

#include <QString>

#include <functional>

class IniDocument;
class QWidget;

// Loads the settings file, applies `edit` and saves it. False with a reason
// in `error` when the file could not be written (the file stays as it was).
bool EditSettingsFile(const QString& settingsPath, const std::function<void(IniDocument&)>& edit, QString* error);

// Shows a warning over `parent`; tests replace it to collect the texts.
using DialogWarning = std::function<void(QWidget* parent, const QString& text)>;
DialogWarning defaultDialogWarning();
