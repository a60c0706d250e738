#include "dialogs/registrationframe.h"

#include "dialogs/grouptreeedit.h"
#include "dialogs/reportlist.h"
#include "widgets/registeredviews.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString WindowSection = QStringLiteral("Window");

// Widens its dialog once, as it is shown (its lists laid out, not yet on
// the screen), by what the list's columns lack.
class ShowWidthFit : public QObject {
public:
    ShowWidthFit(QDialog* dialog, QTableView* list)
        : QObject(dialog)
        , dialog_(dialog)
        , list_(list) {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != dialog_ || event->type() != QEvent::Show)
            return false;
        const int lacking = list_->horizontalHeader()->length() - list_->viewport()->width();
        if (lacking > 0) {
            int width = dialog_->width() + lacking;
            if (const QScreen* screen = dialog_->screen())
                width = std::min(width, screen->availableGeometry().width());
            dialog_->resize(std::max(width, dialog_->width()), dialog_->height());
        }
        deleteLater();
        return false;
    }

private:
    QDialog* dialog_;
    QTableView* list_;
};

} // namespace

RegistrationFrame CreateRegistrationFrame(QDialog* dialog, const QString& title, int helpContext,
                                          GroupTree* tree, const QString& kind) {
    dialog->setWindowTitle(title);
    dialog->setProperty("helpContext", helpContext);
    dialog->setWindowFlag(Qt::Tool);
    dialog->setMinimumSize(380, 150);
    dialog->setFont(DialogFont());

    RegistrationFrame frame;
    frame.menu = new QMenuBar(dialog);
    frame.save = frame.menu->addAction(QStringLiteral("保存"));
    frame.save->setEnabled(false);

    frame.panel = new GroupTreeEdit(tree);
    frame.panel->setObjectName(QStringLiteral("PanelL"));
    frame.panel->setMinimumWidth(100);
    frame.panel->treeView()->setObjectName(QStringLiteral("TreeView") + kind);
    frame.panel->edit()->setObjectName(QStringLiteral("EditTreeView") + kind);
    frame.panel->button()->setObjectName(QStringLiteral("ButtonTreeView") + kind);
    return frame;
}

QSplitter* LayOutRegistrationFrame(QDialog* dialog, const RegistrationFrame& frame, QWidget* lists,
                                   const QString& kind) {
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("Splitter") + kind);
    splitter->setChildrenCollapsible(false);
    splitter->setOpaqueResize(true);
    splitter->addWidget(frame.panel);
    splitter->addWidget(lists);
    splitter->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(frame.menu);
    layout->addWidget(splitter);
    return splitter;
}

IniDocument ReadRegistrationWindow(QDialog* dialog, QSplitter* splitter, const QString& settingsPath,
                                   const QString& prefix) {
    IniDocument settings;
    if (QFileInfo::exists(settingsPath))
        settings.load(settingsPath);
    const int width =
        std::clamp(settings.readInteger(WindowSection, prefix + QStringLiteral("Width"), 620), 380, 4000);
    dialog->resize(
        width,
        std::clamp(settings.readInteger(WindowSection, prefix + QStringLiteral("Height"), 460), 150, 4000));
    const int split = std::clamp(settings.readInteger(WindowSection, prefix + QStringLiteral("Split"), 190),
                                 100, std::max(100, width - 100));
    splitter->setSizes({split, width - split});
    return settings;
}

void FitRegistrationWidth(QDialog* dialog, const IniDocument& settings, const QString& prefix,
                          QTableView* list) {
    if (!settings.valueExists(WindowSection, prefix + QStringLiteral("Width")))
        new ShowWidthFit(dialog, list);
}

void WriteRegistrationWindow(IniDocument& settings, const QDialog* dialog, const QWidget* panel,
                             const QString& prefix) {
    settings.writeInteger(WindowSection, prefix + QStringLiteral("Height"), dialog->height());
    settings.writeInteger(WindowSection, prefix + QStringLiteral("Width"), dialog->width());
    settings.writeInteger(WindowSection, prefix + QStringLiteral("Split"), panel->width());
}

bool SaveRegistration(QWidget* dialog, const DialogWarning& warn, const QString& dataPath,
                      const std::function<void(IniDocument&)>& write) {
    QString error;
    if (EditSettingsFile(dataPath, write, &error))
        return true;
    warn(dialog, QStringLiteral("データファイル %1 に書き込めませんでした: %2").arg(dataPath, error));
    return false;
}
