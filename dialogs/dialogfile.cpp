#include "dialogs/dialogfile.h"

#include "engine/text/inidocument.h"

#include <QFileInfo>
#include <QMessageBox>

bool EditSettingsFile(const QString& settingsPath, const std::function<void(IniDocument&)>& edit, QString* error) {
    IniDocument doc;
    QString loadError;
    if (QFileInfo::exists(settingsPath) && !doc.load(settingsPath, &loadError)) {
        if (error)
            *error = loadError;
        return false;
    }
    edit(doc);
    return doc.save(settingsPath, error);
}

DialogWarning defaultDialogWarning() {
    return [](QWidget* parent, const QString& text) { QMessageBox::warning(parent, QStringLiteral("警告"), text); };
}
