#include "dialogs/grouptreeedit.h"

#include "engine/reglists/grouptree.h"
#include "widgets/registeredviews.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

GroupTreeEdit::GroupTreeEdit(GroupTree* tree, QWidget* parent)
    : QWidget(parent)
    , model_(tree) {
    tree_ = new GroupTreeView(tree);
    tree_->setNodeDragEnabled(true);
    tree_->setAccessibleName(QStringLiteral("グループ"));
    edit_ = new QLineEdit;
    QFont fixed(QStringLiteral("ＭＳ ゴシック"));
    fixed.setPixelSize(12);
    edit_->setFont(fixed);
    edit_->setAccessibleName(QStringLiteral("名前"));
    button_ = new QPushButton;
    setUpdateMode(false);

    auto* bottom = new QWidget;
    bottom->setObjectName(QStringLiteral("PanelLB"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 3, 0, 0);
    bottomLayout->addWidget(edit_, 1);
    bottomLayout->addWidget(button_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tree_, 1);
    layout->addWidget(bottom);

    tree_->viewport()->installEventFilter(this);
    tree_->installEventFilter(this);
    connect(tree_, &QAbstractItemView::pressed, this, [this](const QModelIndex& node) {
        if (pressButton_ == Qt::LeftButton)
            loadNode(node);
    });
    connect(tree_, &GroupTreeView::nodeMoved, this, [this](const QModelIndex& node) {
        loadNode(node);
        emit changed();
    });
    connect(button_, &QPushButton::clicked, this, &GroupTreeEdit::buttonClick);
}

QModelIndex GroupTreeEdit::selectedNode() const {
    const QModelIndexList selected = tree_->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

void GroupTreeEdit::loadNode(const QModelIndex& node) {
    if (!node.isValid()) {
        clearNode();
        return;
    }
    tree_->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    tree_->scrollTo(node);
    edit_->setText(model_->editText(node));
    setUpdateMode(true);
}

void GroupTreeEdit::clearNode() {
    tree_->selectionModel()->clear();
    edit_->clear();
    setUpdateMode(false);
}

void GroupTreeEdit::followSelection() {
    const QModelIndex node = selectedNode();
    if (node.isValid())
        loadNode(node);
    else
        clearNode();
}

void GroupTreeEdit::setUpdateMode(bool update) {
    updateMode_ = update;
    button_->setText(update ? QStringLiteral("更新") : QStringLiteral("追加"));
}

void GroupTreeEdit::buttonClick() {
    QString text = edit_->text();
    if (cleanText) {
        text = cleanText(text);
        edit_->setText(text);
    }
    if (!updateMode_) {
        loadNode(model_->addGroup(text));
        emit changed();
        return;
    }
    const QModelIndex node = selectedNode();
    if (!node.isValid())
        return;
    model_->renameNode(node, text);
    // The edit box shows what the node keeps (control characters dropped).
    edit_->setText(model_->editText(node));
    emit changed();
}

void GroupTreeEdit::deleteSelected() {
    const QModelIndex node = selectedNode();
    if (!node.isValid())
        return;
    if (!(deleteNode ? deleteNode(node) : model_->deleteNode(node)))
        return;
    clearNode();
    emit changed();
}

bool GroupTreeEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        pressButton_ = mouse->button();
        if (pressButton_ == Qt::LeftButton && !tree_->indexAt(mouse->position().toPoint()).isValid()) {
            clearNode();
            tree_->setFocus(Qt::MouseFocusReason);
            return true;
        }
    } else if (watched == tree_ && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            deleteSelected();
            return true;
        }
    } else if (watched == tree_ && event->type() == QEvent::KeyRelease) {
        if (selectedNode().isValid())
            loadNode(selectedNode());
    }
    return QWidget::eventFilter(watched, event);
}
