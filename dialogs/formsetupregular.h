#pragma once

// The regular-expression parts dialog ("正規表現登録"): the groups and parts
// that the Reg page's tree offers. A part is a text with a slot: the search
// pattern (0), the replacement (1) or the options (2).
//
// Two buttons edit the tree: "更新" gives the selected node the edit box's
// text (and a part the combo box's slot), "追加" adds a group when no group
// is the add target, else a part at the end of the target group. "複写"
// copies the selected node. Nothing outside the dialog changes until "保存",
// which writes section "Regular" of the data file and closes with result 1;
// the opener then puts groups() into the window's tree. The window keys are
// written on every close.

#include "dialogs/dialogfile.h"
#include "engine/reglists/grouptree.h"

#include <QDialog>
#include <QPersistentModelIndex>

class GroupTreeView;
class QAction;
class QComboBox;
class QLineEdit;
class QMenuBar;
class QPushButton;

class TFormSetupRegular : public QDialog {
    Q_OBJECT
public:
    // pageTree: the Reg page's tree; settingsPath: the settings file (window
    // keys); dataPath: the data file (section "Regular").
    TFormSetupRegular(const QList<GroupTreeGroup>& pageTree, const QString& settingsPath,
                      const QString& dataPath, QWidget* owner = nullptr);
    ~TFormSetupRegular() override;

    QList<GroupTreeGroup> groups() const { return tree_.groups(); }
    GroupTree& tree() { return tree_; }
    // The group the next "追加" adds a part to; invalid: it adds a group.
    QModelIndex addTarget() const { return addTarget_; }

    // Loads a node as a press on it does; an invalid node is a press on
    // empty space.
    void loadNode(const QModelIndex& node);
    void ButtonTreeViewUpdClick();
    void ButtonTreeViewAddClick();
    void MenuRegularCopyClick();
    void MenuRegularSaveClick();

    DialogWarning warn = defaultDialogWarning();

    QMenuBar* MainMenuRegular;
    QAction* MenuRegularSave;
    QAction* MenuRegularCopy;
    GroupTreeView* TreeViewRegular;
    QLineEdit* EditTreeViewRegular;
    QComboBox* ComboBoxRegular;
    QPushButton* ButtonTreeViewUpd;
    QPushButton* ButtonTreeViewAdd;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;
    void changeEvent(QEvent* event) override;

private:
    QModelIndex selectedNode() const;
    // Selects a node; the add target follows it (its group, or itself).
    void selectNode(const QModelIndex& node);
    void setSlotBox(int slot);
    void EditTreeViewRegularChange();
    void deleteSelected();
    void changed();

    GroupTree tree_{GroupTreeKind::Regular};
    QString settingsPath_;
    QString dataPath_;
    QPersistentModelIndex addTarget_;
    Qt::MouseButton pressButton_ = Qt::NoButton;
};
