#include "widgets/celleditor.h"
#include "widgets/focusroutines.h"
#include "widgets/rowdrag.h"
#include "widgets/rowtableview.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A report list: rows "r<row>c<column>" in a table with whole-row selection.
struct ListFixture {
    QWidget window;
    QStandardItemModel model;
    QTableView* view;
    QLineEdit* other;

    explicit ListFixture(int rows, int columns = 3, int height = 400) {
        for (int row = 0; row < rows; ++row) {
            QList<QStandardItem*> items;
            for (int column = 0; column < columns; ++column)
                items << new QStandardItem(QStringLiteral("r%1c%2").arg(row).arg(column));
            model.appendRow(items);
        }
        auto* layout = new QVBoxLayout(&window);
        view = new QTableView;
        view->setModel(&model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->verticalHeader()->setDefaultSectionSize(20);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        other = new QLineEdit;
        layout->addWidget(view);
        layout->addWidget(other);
        window.resize(400, height);
        window.show();
        window.activateWindow();
    }

    QString cell(int row, int column = 0) const { return model.item(row, column)->text(); }
    QStringList column0() const {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << cell(row);
        return texts;
    }
    QPoint rowPoint(int row) const { return view->visualRect(model.index(row, 1)).center(); }
    void selectRows(std::initializer_list<int> rows) {
        view->selectionModel()->clearSelection();
        for (int row : rows)
            view->selectionModel()->select(model.index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QList<int> selectedRows() const {
        QList<int> rows;
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    int topRow() const { return view->rowAt(0); }
};

QStringList names(std::initializer_list<int> rows) {
    QStringList texts;
    for (int row : rows)
        texts << QStringLiteral("r%1c0").arg(row);
    return texts;
}

} // namespace

class ListEditingTest : public QObject {
    Q_OBJECT

private slots:
    void editorCommitsIntoTheCellAndMarksIt();
    void editorEscapeAndUnchangedTextLeaveTheCell();
    void editorUpDownMovesAlongTheColumn();
    void comboEditorKeys();
    void editorsClosedByKeysKeepTheListSelection();
    void rowListKeysMoveByRowsAndTabLeaves();
    void rowDragMovesTheSelectedBlock();
    void rowDragOntoTheBlockChangesNothing();
    void rowDragScrollsAtTheEdgesAfterThreePauses();
    void treeDragMovesTopLevelNodesOnly();
    void focusRoutinesPointOnlyWhenAsked_data();
    void focusRoutinesPointOnlyWhenAsked();
    void listCenterSelected();
    void listEnsureSelection();
    void dropDownHistory();
};

void ListEditingTest::editorCommitsIntoTheCellAndMarksIt() {
    ListFixture f(5);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    CellEditor editor(f.view);
    int commits = 0;
    bool written = false;
    connect(&editor, &CellEditor::exited, this, [&] {
        ++commits;
        written = CellEditCommitMark(&editor, f.view, editor.row());
    });
    connect(&editor, &CellEditor::keyDown, this, [&](int& key) { CellEditKey(&editor, f.view, key); });

    // Enter commits through the owner's exit handler.
    editor.open(1, 2, f.cell(1, 2));
    QVERIFY(editor.hasFocus());
    QCOMPARE(editor.geometry().top(), f.view->visualRect(f.model.index(1, 2)).top());
    QTest::keyClicks(&editor, QStringLiteral("N"));
    QTest::keyClick(&editor, Qt::Key_Return);
    QCOMPARE(commits, 1);
    QVERIFY(written);
    QCOMPARE(f.cell(1, 2), QStringLiteral("r1c2N"));
    QCOMPARE(f.model.item(1, 2)->data(CellChangedMarkRole).toInt(), 1);
    QVERIFY(!f.model.item(1, 1)->data(CellChangedMarkRole).isValid());
    QVERIFY(editor.isHidden());
    QVERIFY(editor.text().isEmpty());
    QVERIFY(f.view->hasFocus());

    // Leaving the editor for another control commits too, once.
    editor.open(3, 0, f.cell(3, 0));
    QTest::keyClicks(&editor, QStringLiteral("x"));
    f.other->setFocus(Qt::MouseFocusReason);
    QCOMPARE(commits, 2);
    QCOMPARE(f.cell(3, 0), QStringLiteral("r3c0x"));
    QCOMPARE(f.model.item(3, 0)->data(CellChangedMarkRole).toInt(), 1);
}

void ListEditingTest::editorEscapeAndUnchangedTextLeaveTheCell() {
    ListFixture f(5);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    CellEditor editor(f.view);
    int commits = 0;
    connect(&editor, &CellEditor::exited, this, [&] {
        ++commits;
        QVERIFY(!CellEditCommitMark(&editor, f.view, editor.row()));
    });
    connect(&editor, &CellEditor::keyDown, this, [&](int& key) { CellEditKey(&editor, f.view, key); });

    editor.open(2, 1, f.cell(2, 1));
    QTest::keyClicks(&editor, QStringLiteral("changed"));
    QTest::keyClick(&editor, Qt::Key_Escape);
    QCOMPARE(commits, 0);
    QVERIFY(editor.isHidden());
    QVERIFY(editor.text().isEmpty());
    QCOMPARE(f.cell(2, 1), QStringLiteral("r2c1"));
    QVERIFY(f.view->hasFocus());

    // Committing the same text writes nothing and sets no mark.
    editor.open(2, 1, f.cell(2, 1));
    QTest::keyClick(&editor, Qt::Key_Enter);
    QCOMPARE(commits, 1);
    QVERIFY(!f.model.item(2, 1)->data(CellChangedMarkRole).isValid());
}

void ListEditingTest::editorUpDownMovesAlongTheColumn() {
    ListFixture f(4);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    CellEditor editor(f.view);
    int result = 99;
    connect(&editor, &CellEditor::keyDown, this,
            [&](int& key) { result = CellEditKeyMove(&editor, f.view, editor.row(), key, 2); });

    editor.open(0, 1, f.cell(0, 1));
    // Up in the first row does nothing.
    QTest::keyClick(&editor, Qt::Key_Up);
    QCOMPARE(result, 0);
    QCOMPARE(editor.row(), 0);

    QTest::keyClicks(&editor, QStringLiteral("+"));
    QTest::keyClick(&editor, Qt::Key_Down);
    QCOMPARE(result, -1);
    QCOMPARE(f.cell(0, 1), QStringLiteral("r0c1+"));
    QCOMPARE(f.model.item(0, 1)->data(CellChangedMarkRole).toInt(), 1);
    QCOMPARE(editor.row(), 1);
    QCOMPARE(editor.text(), QStringLiteral("r1c1"));
    QCOMPARE(editor.y(), 2 + f.view->visualRect(f.model.index(1, 1)).top());
    QCOMPARE(f.selectedRows(), QList<int>{1});
    QCOMPARE(f.view->currentIndex().row(), 1);

    // Moving without a change writes nothing.
    QTest::keyClick(&editor, Qt::Key_Up);
    QCOMPARE(result, 0);
    QCOMPARE(f.cell(1, 1), QStringLiteral("r1c1"));
    QCOMPARE(editor.row(), 0);
    QCOMPARE(editor.text(), QStringLiteral("r0c1+"));

    QTest::keyClick(&editor, Qt::Key_Down);
    QTest::keyClick(&editor, Qt::Key_Down);
    QTest::keyClick(&editor, Qt::Key_Down);
    QCOMPARE(editor.row(), 3);
    QTest::keyClicks(&editor, QStringLiteral("!"));
    QTest::keyClick(&editor, Qt::Key_Up);
    QCOMPARE(result, 1);
    QCOMPARE(f.cell(3, 1), QStringLiteral("r3c1!"));
    QTest::keyClick(&editor, Qt::Key_Down);
    // Down in the last row does nothing; the editor stays open there.
    QTest::keyClick(&editor, Qt::Key_Down);
    QCOMPARE(result, 0);
    QCOMPARE(editor.row(), 3);
    QVERIFY(editor.isVisible());

    // Only the edited row passes its selection on; other selected rows stay.
    f.selectRows({0, 2});
    editor.open(0, 1, f.cell(0, 1));
    QTest::keyClick(&editor, Qt::Key_Down);
    QCOMPARE(f.selectedRows(), (QList<int>{1, 2}));
    QCOMPARE(f.view->currentIndex().row(), 1);
}

void ListEditingTest::comboEditorKeys() {
    ListFixture f(3);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    CellComboEditor combo(f.view);
    combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
    int commits = 0;
    connect(&combo, &CellComboEditor::exited, this, [&] {
        ++commits;
        CellEditCommit(&combo, f.view, combo.row());
    });
    connect(&combo, &CellComboEditor::keyDown, this, [&](int& key) { CellComboKey(&combo, f.view, key); });

    combo.open(1, 2);
    combo.setCurrentIndex(1);
    QTest::keyClick(&combo, Qt::Key_Escape);
    QCOMPARE(commits, 0);
    QVERIFY(combo.isHidden());
    QCOMPARE(f.cell(1, 2), QStringLiteral("r1c2"));

    combo.open(1, 2);
    combo.setCurrentIndex(1);
    QTest::keyClick(&combo, Qt::Key_Return);
    QCOMPARE(commits, 1);
    QCOMPARE(f.cell(1, 2), QStringLiteral("B"));
    QVERIFY(!f.model.item(1, 2)->data(CellChangedMarkRole).isValid()); // no mark without "Mark"
    QVERIFY(combo.isHidden());
    QVERIFY(f.view->hasFocus());
}

// A focused editor that is hidden hands the focus on as Tab would; a list
// that walks its cells with Tab would move its selection to the next row.
void ListEditingTest::editorsClosedByKeysKeepTheListSelection() {
    ListFixture f(5);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QVERIFY(f.view->tabKeyNavigation());
    CellEditor editor(f.view);
    connect(&editor, &CellEditor::exited, this, [&] { CellEditCommitMark(&editor, f.view, editor.row()); });
    connect(&editor, &CellEditor::keyDown, this, [&](int& key) { CellEditKey(&editor, f.view, key); });
    CellComboEditor combo(f.view);
    combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
    connect(&combo, &CellComboEditor::exited, this, [&] { CellEditCommit(&combo, f.view, combo.row()); });
    connect(&combo, &CellComboEditor::keyDown, this, [&](int& key) { CellComboKey(&combo, f.view, key); });

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        for (QWidget* box : {static_cast<QWidget*>(&editor), static_cast<QWidget*>(&combo)}) {
            f.selectRows({1});
            f.view->selectionModel()->setCurrentIndex(f.model.index(1, 2), QItemSelectionModel::NoUpdate);
            if (box == &editor)
                editor.open(1, 2, f.cell(1, 2));
            else
                combo.open(1, 2);
            QVERIFY(box->hasFocus());
            QTest::keyClick(box, key);
            QVERIFY(box->isHidden());
            QVERIFY(f.view->hasFocus());
            QCOMPARE(f.selectedRows(), QList<int>({1}));
            QCOMPARE(f.view->currentIndex().row(), 1);
        }
    }
}

void ListEditingTest::rowListKeysMoveByRowsAndTabLeaves() {
    QWidget window;
    QStandardItemModel model;
    for (int row = 0; row < 30; ++row)
        model.appendRow(
            {new QStandardItem(QStringLiteral("r%1").arg(row)), new QStandardItem(QStringLiteral("x"))});
    auto* view = new RowTableView;
    view->setModel(&model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* next = new QLineEdit;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    layout->addWidget(next);
    window.resize(300, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    view->setCurrentIndex(model.index(5, 1));

    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(view->currentIndex().row(), 29);
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(view->currentIndex().row(), 0);
    // Left and Right stay on the row.
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->currentIndex(), model.index(0, 1));
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->currentIndex().row(), 1);

    // Tab leaves the list; the selection stays where it was.
    QTest::keyClick(view, Qt::Key_Tab);
    QVERIFY(next->hasFocus());
    QCOMPARE(view->currentIndex().row(), 1);
    QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(view->hasFocus());
    QCOMPARE(view->currentIndex().row(), 1);
}

void ListEditingTest::rowDragMovesTheSelectedBlock() {
    ListFixture f(10);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    ListDrag drag(f.view);
    QSignalSpy moved(&drag, &ListDrag::moved);
    f.model.item(5, 2)->setData(1, CellChangedMarkRole);
    f.model.item(3, 2)->setData(1, CellChangedMarkRole);
    f.selectRows({5, 7});
    f.view->setCurrentIndex(f.model.index(7, 0));
    f.selectRows({5, 7});

    QWidget* viewport = f.view->viewport();
    // Press on a selected row keeps the selection; the drag goes up to row 2.
    QTest::mousePress(viewport, Qt::LeftButton, {}, f.rowPoint(7));
    QCOMPARE(f.selectedRows(), (QList<int>{5, 7}));
    QTest::mouseMove(viewport, f.rowPoint(6));
    QVERIFY(drag.isDragging());
    QTest::mouseMove(viewport, f.rowPoint(3));
    QTest::mouseMove(viewport, f.rowPoint(2));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, f.rowPoint(2));

    QVERIFY(!drag.isDragging());
    QCOMPARE(moved.count(), 1);
    // The rows keep their distance; the rows between fill the gaps in order.
    QCOMPARE(f.column0(), names({0, 1, 5, 2, 7, 3, 4, 6, 8, 9}));
    QCOMPARE(f.selectedRows(), (QList<int>{2, 4}));
    QCOMPARE(f.view->currentIndex().row(), 4);
    QCOMPARE(drag.ListDragRow, -1);
    // A moved row's cells lose their changed marks; the others keep them.
    QVERIFY(!f.model.item(2, 2)->data(CellChangedMarkRole).isValid());
    QCOMPARE(f.model.item(5, 2)->data(CellChangedMarkRole).toInt(), 1); // old row 3
    QCOMPARE(f.cell(2, 2), QStringLiteral("r5c2"));

    // Downwards: rows 1 and 3 (now r1, r2) dropped on the row of r8.
    f.selectRows({1, 3});
    QVERIFY(drag.ListDragDrop(f.rowPoint(8)));
    QCOMPARE(f.column0(), names({0, 5, 7, 3, 4, 6, 1, 8, 2, 9}));
    QCOMPARE(f.selectedRows(), (QList<int>{6, 8}));
    QCOMPARE(moved.count(), 2);
}

void ListEditingTest::rowDragOntoTheBlockChangesNothing() {
    ListFixture f(10);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    ListDrag drag(f.view);
    QSignalSpy moved(&drag, &ListDrag::moved);
    f.view->setCurrentIndex(f.model.index(5, 0));
    f.selectRows({4, 5, 7});

    QWidget* viewport = f.view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, f.rowPoint(5));
    QTest::mouseMove(viewport, f.rowPoint(6) + QPoint(0, 3));
    QTest::mouseMove(viewport, f.rowPoint(6));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, f.rowPoint(6));
    QCOMPARE(moved.count(), 0);
    QCOMPARE(f.column0(), names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    QCOMPARE(f.selectedRows(), (QList<int>{4, 5, 7}));
    QCOMPARE(f.view->currentIndex().row(), 5); // the focus comes back

    // Esc ends a drag without a drop.
    QTest::mousePress(viewport, Qt::LeftButton, {}, f.rowPoint(5));
    QTest::mouseMove(viewport, f.rowPoint(1));
    QVERIFY(drag.isDragging());
    QTest::keyClick(f.view, Qt::Key_Escape);
    QVERIFY(!drag.isDragging());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, f.rowPoint(1));
    QCOMPARE(moved.count(), 0);
    QCOMPARE(f.column0(), names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

void ListEditingTest::rowDragScrollsAtTheEdgesAfterThreePauses() {
    ListFixture f(40, 3, 160);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    ListDrag drag(f.view);
    QCOMPARE(f.topRow(), 0);
    const int viewportHeight = f.view->viewport()->height();
    const QPoint bottomEdge(10, viewportHeight - 25); // on the last fully visible row
    const QPoint topEdge(10, 5);

    // At the top of the list nothing scrolls.
    for (int i = 0; i < 8; ++i)
        drag.ListDragOver(topEdge);
    QCOMPARE(f.topRow(), 0);

    drag.DragScrollWait = 0;
    for (int i = 0; i < 3; ++i) {
        drag.ListDragOver(bottomEdge);
        QCOMPARE(f.topRow(), 0);
        QCOMPARE(drag.DragScrollWait, i + 1);
    }
    drag.ListDragOver(bottomEdge);
    QCOMPARE(f.topRow(), 1);
    QCOMPARE(drag.DragScrollWait, 0);
    for (int i = 0; i < 3; ++i)
        drag.ListDragOver(bottomEdge);
    QCOMPARE(f.topRow(), 1);
    drag.ListDragOver(bottomEdge);
    QCOMPARE(f.topRow(), 2);

    // In the middle nothing scrolls; at the top row (not row 0) it scrolls up.
    for (int i = 0; i < 8; ++i)
        drag.ListDragOver(QPoint(10, viewportHeight / 2));
    QCOMPARE(f.topRow(), 2);
    for (int i = 0; i < 4; ++i)
        drag.ListDragOver(topEdge);
    QCOMPARE(f.topRow(), 1);

    // Moving the mouse quickly at the edge does not scroll faster: the
    // pauses are counted in time, not per mouse event.
    QWidget* viewport = f.view->viewport();
    f.selectRows({0});
    drag.DragScrollWait = 0;
    const int before = f.topRow();
    auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, pos, viewport->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, f.rowPoint(before + 1), Qt::LeftButton, Qt::LeftButton);
    for (int i = 0; i < 12; ++i)
        send(QEvent::MouseMove, bottomEdge + QPoint(i % 2, 0), Qt::NoButton, Qt::LeftButton);
    QVERIFY(drag.isDragging());
    QCOMPARE(f.topRow(), before);
    QTest::keyClick(f.view, Qt::Key_Escape);
    QVERIFY(!drag.isDragging());
    send(QEvent::MouseButtonRelease, bottomEdge, Qt::LeftButton, Qt::NoButton);
    f.view->scrollToTop();

    // Held at the bottom with the mouse still, the drag keeps scrolling.
    f.selectRows({0});
    QTest::mousePress(viewport, Qt::LeftButton, {}, f.rowPoint(1));
    QTest::mouseMove(viewport, bottomEdge);
    QTRY_VERIFY(f.topRow() >= 3);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, bottomEdge);
}

void ListEditingTest::treeDragMovesTopLevelNodesOnly() {
    QTreeWidget tree;
    tree.setHeaderHidden(true);
    for (const char* name : {"A", "B", "C", "D"}) {
        auto* node = new QTreeWidgetItem(&tree, {QString::fromLatin1(name)});
        new QTreeWidgetItem(node, {QString::fromLatin1(name).toLower() + QLatin1Char('1')});
    }
    tree.resize(300, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.expandItem(tree.topLevelItem(2)); // C open
    TreeDrag drag(&tree);
    QSignalSpy moved(&drag, &TreeDrag::moved);
    auto order = [&] {
        QString text;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            text += tree.topLevelItem(i)->text(0);
        return text;
    };
    auto point = [&](QTreeWidgetItem* item) { return tree.visualItemRect(item).center(); };

    // C dragged with the mouse onto A, which lies above it: C goes before A.
    QWidget* viewport = tree.viewport();
    QTreeWidgetItem* c = tree.topLevelItem(2);
    QTest::mousePress(viewport, Qt::LeftButton, {}, point(c));
    QCOMPARE(tree.currentItem(), c);
    QTest::mouseMove(viewport, point(tree.topLevelItem(1)));
    QTest::mouseMove(viewport, point(tree.topLevelItem(0)));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, point(tree.topLevelItem(0)));
    QCOMPARE(order(), QStringLiteral("CABD"));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(tree.currentItem()->text(0), QStringLiteral("C"));
    QVERIFY(tree.topLevelItem(0)->isExpanded());
    QCOMPARE(tree.topLevelItem(0)->child(0)->text(0), QStringLiteral("c1"));

    // A onto B, below it: A goes after B; onto the last node: to the end.
    tree.setCurrentItem(tree.topLevelItem(1));
    QVERIFY(drag.TreeDragDrop(point(tree.topLevelItem(2))));
    QCOMPARE(order(), QStringLiteral("CBAD"));
    tree.setCurrentItem(tree.topLevelItem(0));
    QVERIFY(drag.TreeDragDrop(point(tree.topLevelItem(3))));
    QCOMPARE(order(), QStringLiteral("BADC"));
    QCOMPARE(moved.count(), 3);

    // A child node, or a drop onto a child, is refused.
    QTreeWidgetItem* c1 = tree.topLevelItem(3)->child(0);
    tree.setCurrentItem(c1);
    QVERIFY(!drag.TreeDragDrop(point(tree.topLevelItem(0))));
    tree.setCurrentItem(tree.topLevelItem(0));
    QVERIFY(!drag.TreeDragDrop(point(c1)));
    QCOMPARE(order(), QStringLiteral("BADC"));
    QCOMPARE(moved.count(), 3);
}

void ListEditingTest::focusRoutinesPointOnlyWhenAsked_data() {
    QTest::addColumn<bool>("ctrlMouse");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("focusPoints");  // FocusButton, FocusList
    QTest::addColumn<bool>("columnPoints"); // PointListColumn
    QTest::newRow("off") << false << int(Qt::NoModifier) << false << false;
    QTest::newRow("on") << true << int(Qt::NoModifier) << true << true;
    QTest::newRow("on, Ctrl held") << true << int(Qt::ControlModifier) << false << false;
    QTest::newRow("on, Ctrl+Shift held")
        << true << int(Qt::ControlModifier | Qt::ShiftModifier) << true << false;
    QTest::newRow("on, Shift held") << true << int(Qt::ShiftModifier) << true << true;
}

void ListEditingTest::focusRoutinesPointOnlyWhenAsked() {
    QFETCH(bool, ctrlMouse);
    QFETCH(int, modifiers);
    QFETCH(bool, focusPoints);
    QFETCH(bool, columnPoints);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    ListFixture f(5);
    auto* button = new QPushButton(QStringLiteral("OK"), &f.window);
    f.window.layout()->addWidget(button);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    const QPoint away = f.window.mapToGlobal(QPoint(1, 1));

    QCursor::setPos(away);
    QVERIFY(FocusButton(button, ctrlMouse, mods));
    QVERIFY(button->hasFocus());
    QCOMPARE(QCursor::pos(), focusPoints ? button->mapToGlobal(button->rect().center()) : away);

    // FocusList gives row 0 the focus and selection, then points into column 1.
    QCursor::setPos(away);
    FocusList(f.view, ctrlMouse, mods);
    QVERIFY(f.view->hasFocus());
    QCOMPARE(f.view->currentIndex().row(), 0);
    QCOMPARE(f.selectedRows(), QList<int>{0});
    const QRect cell = f.view->visualRect(f.model.index(0, 1));
    const QPoint listPoint =
        f.view->viewport()->mapToGlobal(QPoint(cell.left() + cell.width() / 3, cell.top() + 8));
    QCOMPARE(QCursor::pos(), focusPoints ? listPoint : away);

    QCursor::setPos(away);
    PointListColumn(f.view, 2, ctrlMouse, mods);
    const QRect cell2 = f.view->visualRect(f.model.index(0, 2));
    const QPoint columnPoint =
        f.view->viewport()->mapToGlobal(QPoint(cell2.left() + cell2.width() / 5, cell2.top() + 8));
    QCOMPARE(QCursor::pos(), columnPoints ? columnPoint : away);

    // A disabled button is not focused.
    button->setEnabled(false);
    QVERIFY(!FocusButton(button, ctrlMouse, mods));
}

void ListEditingTest::listCenterSelected() {
    ListFixture f(100, 3, 260);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    const int visible = f.view->viewport()->height() / 20;
    QVERIFY(visible > 4);

    f.selectRows({50});
    ListCenterSelected(f.view);
    const QRect selected = f.view->visualRect(f.model.index(50, 0));
    const int middle = f.view->viewport()->height() / 2;
    QVERIFY2(selected.top() <= middle + 20 && selected.bottom() >= middle - 20,
             qPrintable(QStringLiteral("row at %1, middle %2").arg(selected.top()).arg(middle)));

    // Near the start the list shows row 0; near the end the last row.
    f.selectRows({1});
    ListCenterSelected(f.view);
    QCOMPARE(f.topRow(), 0);
    f.selectRows({98});
    ListCenterSelected(f.view);
    QVERIFY(f.view->visualRect(f.model.index(99, 0)).bottom() < f.view->viewport()->height());

    // Without a selection, or when all rows fit, nothing moves.
    f.view->scrollToTop();
    f.view->selectionModel()->clearSelection();
    ListCenterSelected(f.view);
    QCOMPARE(f.topRow(), 0);
}

void ListEditingTest::listEnsureSelection() {
    ListFixture f(6);
    f.view->selectionModel()->setCurrentIndex(f.model.index(3, 0), QItemSelectionModel::NoUpdate);
    ListEnsureSelection(f.view);
    QCOMPARE(f.selectedRows(), QList<int>{3});
    ListEnsureSelection(f.view); // a selection stays as it is
    QCOMPARE(f.selectedRows(), QList<int>{3});

    ListFixture g(6);
    g.view->selectionModel()->clear();
    ListEnsureSelection(g.view);
    QCOMPARE(g.selectedRows(), QList<int>{0});
}

void ListEditingTest::dropDownHistory() {
    QWidget window;
    auto* combo = new QComboBox(&window);
    auto* edit = new QLineEdit(&window);
    combo->setGeometry(10, 10, 200, 24);
    edit->setGeometry(10, 10, 180, 24); // the edit box lies over the combo box's text
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    const QPoint overEdit = edit->mapToGlobal(QPoint(20, 10));
    QCursor::setPos(overEdit);
    DropDownHistory(edit, combo); // no history: nothing happens
    QCOMPARE(QCursor::pos(), overEdit);
    QVERIFY(!combo->view()->isVisible());

    combo->addItems({QStringLiteral("*.txt"), QStringLiteral("*.jpg")});
    DropDownHistory(edit, combo);
    QCOMPARE(QCursor::pos(), overEdit + QPoint(0, 20));
    QTRY_VERIFY(combo->view()->isVisible());
    combo->hidePopup();
}

QTEST_MAIN(ListEditingTest)
#include "tst_listediting.moc"
