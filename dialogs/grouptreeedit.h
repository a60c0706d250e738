#pragma once

// The tree side of the macro and filter registrations: the group tree, the
// edit box with the name of the selected node, and one button that adds a
// group ("追加") or renames the selected node ("更新").
//
// A left press on a node (or any key released in the tree) loads the
// selected node: its name goes into the edit box and the button turns into
// "更新"; a press on empty space clears the selection and the edit box and
// the button turns into "追加". Delete removes the selected node (a group
// only while it has no items); nodes are moved by dragging them.

#include <QModelIndex>
#include <QWidget>

#include <functional>

class GroupTree;
class GroupTreeView;
class QLineEdit;
class QPushButton;

class GroupTreeEdit : public QWidget {
    Q_OBJECT
public:
    GroupTreeEdit(GroupTree* tree, QWidget* parent = nullptr);

    GroupTreeView* treeView() const { return tree_; }
    QLineEdit* edit() const { return edit_; }
    QPushButton* button() const { return button_; }

    // The selected node, invalid when none is.
    QModelIndex selectedNode() const;
    // Selects a node and loads it (the button turns into "更新").
    void loadNode(const QModelIndex& node);
    // No node selected, an empty edit box, the button "追加".
    void clearNode();
    // After a node went away: the node selected now is loaded, else the
    // selection is cleared.
    void followSelection();
    bool updateMode() const { return updateMode_; }

    // Deletes a node for the Delete key (the dialog's rule for items); true
    // when it was deleted. Without it the tree's own rule applies.
    std::function<bool(const QModelIndex& node)> deleteNode;
    // Cleans the edit text before the button uses it; the edit box then
    // shows the cleaned text.
    std::function<QString(const QString& text)> cleanText;

signals:
    // The tree changed: the dialog enables "保存".
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpdateMode(bool update);
    void buttonClick();
    void deleteSelected();

    GroupTree* model_;
    GroupTreeView* tree_;
    QLineEdit* edit_;
    QPushButton* button_;
    bool updateMode_ = false;
    Qt::MouseButton pressButton_ = Qt::NoButton;
};
