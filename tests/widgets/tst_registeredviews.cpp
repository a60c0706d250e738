// The views of the registered lists and the group trees, driven with the
// mouse and keys: in-place renames and drags set the changed mark, the
// trees show what they should, and a group tree places dropped nodes.

#include "widgets/registeredviews.h"
#include "widgets/rowdrag.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

class RegisteredViewsTest : public QObject {
    Q_OBJECT
private slots:
    void listViewRenamesAndDrags();
    void treeViewShowsNamesOnly();
    void groupTreeDropsByThePlacementRules();
};

namespace {

QPoint rowPoint(const QAbstractItemView* view, const QModelIndex& index) {
    return view->visualRect(index).center();
}

void dragRow(QAbstractItemView* view, const QModelIndex& from, const QModelIndex& to) {
    QWidget* viewport = view->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowPoint(view, from));
    QTest::mousePress(viewport, Qt::LeftButton, {}, rowPoint(view, from));
    QTest::mouseMove(viewport, rowPoint(view, from) + QPoint(0, 12));
    QTest::mouseMove(viewport, rowPoint(view, to));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowPoint(view, to));
}

} // namespace

void RegisteredViewsTest::listViewRenamesAndDrags() {
    RegisteredLists lists;
    RegisteredTableModel& replace = lists.table(RegReplace);
    replace.setItems(
        {{"一", {"a", "b", "FU-L00"}}, {"二", {"c", "d", "FU-L00"}}, {"三", {"e", "f", "FU-L00"}}});
    auto* view = static_cast<RegisteredListView*>(CreateRegisteredView(lists, RegReplace));
    std::unique_ptr<QAbstractItemView> owner(view);
    view->resize(400, 200);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QCOMPARE(view->objectName(), QStringLiteral("ListViewRepR"));
    QVERIFY(view->isColumnHidden(3));
    QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("置換前"));

    // F2 renames in place; a pasted line break does not survive the commit.
    view->setCurrentIndex(replace.index(1, 0));
    QTest::keyClick(view, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText(QStringLiteral("新\n名"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits once the event loop runs.
    QTRY_COMPARE(replace.name(1), QStringLiteral("新名"));
    QVERIFY(replace.changed());

    replace.setChanged(false);
    QSignalSpy moved(view->drag(), &RowDragBase::moved);
    dragRow(view, replace.index(2, 0), replace.index(0, 0));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(replace.name(0), QStringLiteral("三"));
    QVERIFY(replace.changed());
}

void RegisteredViewsTest::treeViewShowsNamesOnly() {
    RegisteredLists lists;
    RegisteredTreeModel& scripts = lists.tree(RegScript);
    scripts.appendScript({"良い", {"良い.vbs", "FCP"}});
    scripts.appendScript({"悪い", {"../悪い.vbs", "FCP"}});
    scripts.setChanged(false);
    auto* view = static_cast<RegisteredTreeView*>(CreateRegisteredView(lists, RegScript));
    std::unique_ptr<QAbstractItemView> owner(view);
    view->resize(200, 200);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QCOMPARE(view->objectName(), QStringLiteral("TreeViewScrR"));
    QVERIFY(!view->itemsExpandable());
    QVERIFY(!view->isExpanded(scripts.index(0, 0)));
    QCOMPARE(view->indexBelow(scripts.index(0, 0)), scripts.index(1, 0));
    QVERIFY(!scripts.index(1, 0).data(Qt::ToolTipRole).toString().isEmpty());

    dragRow(view, scripts.index(1, 0), scripts.index(0, 0));
    QCOMPARE(scripts.name(0), QStringLiteral("悪い"));
    QVERIFY(scripts.changed());
}

void RegisteredViewsTest::groupTreeDropsByThePlacementRules() {
    GroupTree tree(GroupTreeKind::Filter);
    tree.setGroups({{"[A]", {{"a1", 0, 0}, {"a2", 0, 1}}, true}, {"[B]", {{"b1", 0, 2}}, true}});
    GroupTreeView view(&tree);
    view.resize(200, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.isExpanded(tree.groupIndex(0)));
    view.collapse(tree.groupIndex(1));
    QCOMPARE(tree.expansionText(), QStringLiteral("-+"));
    view.expand(tree.groupIndex(1));

    // Without dragging switched on, a drag moves nothing.
    dragRow(&view, tree.itemIndex(0, 1), tree.itemIndex(1, 0));
    QCOMPARE(tree.group(0).items.size(), 2);

    view.setNodeDragEnabled(true);
    QSignalSpy moved(&view, &GroupTreeView::nodeMoved);
    // The last item of a group onto the first item of another: its second.
    dragRow(&view, tree.itemIndex(0, 1), tree.itemIndex(1, 0));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(tree.group(1).items, (QList<GroupTreeItem>{{"b1", 0, 2}, {"a2", 0, 1}}));
    QCOMPARE(view.currentIndex(), tree.itemIndex(1, 1));
    // A group onto an item changes nothing.
    dragRow(&view, tree.groupIndex(0), tree.itemIndex(1, 0));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(tree.group(0).text, QStringLiteral("[A]"));
}

QTEST_MAIN(RegisteredViewsTest)
#include "tst_registeredviews.moc"
