#pragma once

// The Multi page: one combined procedure, an ordered list of conversion
// steps of the five kinds, run over the work list in one combined run of the
// step driver (each step one history level), or one step per click in step
// mode; the registered procedures on the left load into it.

#include "engine/reglists/regsections.h"
#include "pages/logic/proceduretext.h"

#include <QStandardItemModel>
#include <QString>
#include <QWidget>

#include <functional>

class ConversionPageHost;
class EngineSession;
class ListDrag;
class QCheckBox;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTreeView;
class RegisteredLists;
struct WindowSettings;
class RegisteredTreeModel;

class MultiPage : public QWidget {
    Q_OBJECT
public:
    // Columns of the step list.
    enum Column { ColState = 0, ColKind, ColFormat1, ColFormat2, ColOptions, ColRemark, ColumnCount };

    // session: sets up and applies each step; host: opens and closes the
    // combined run.
    MultiPage(ConversionPageHost& host, EngineSession& session, RegisteredLists& lists,
              QWidget* parent = nullptr);

    QTreeView* TreeViewMltR = nullptr;
    QLineEdit* LabeledEditMlt = nullptr;
    QPushButton* ButtonMlt = nullptr;
    QCheckBox* CheckBoxMltStep = nullptr;
    QTreeView* ListViewMlt = nullptr;
    QPushButton* ButtonMltUpd = nullptr;
    QSplitter* SplitterMulti = nullptr;

    // The window opens a step in its page.
    std::function<void(const ConvertStep& step)> openStep;
    // A failed step's message (the status bar).
    std::function<void(const QString& text)> showError;

    // The step mode, the splitter and the column widths (Window keys).
    void applyWindowSettings(const WindowSettings& window);
    void collectWindowSettings(WindowSettings& window) const;

    // --- the steps -------------------------------------------------------------
    int stepCount() const;
    RegisteredStep step(int row) const;
    bool isDone(int row) const;
    void setDone(int row, bool done);
    // Appends a step (to do) and returns its row.
    int appendStep(const RegisteredStep& step);
    // Replaces a step's kind, formats and options; it becomes to do and
    // keeps its remark.
    void updateStep(int row, const ConvertStep& step);
    void clearSteps();
    int selectedStep() const;
    void selectStep(int row);

    // --- the commands ----------------------------------------------------------
    // Run, step or reset; Shift focuses the registered procedures, Shift+Alt
    // shows the Rename page.
    void ButtonMltClick(Qt::KeyboardModifiers modifiers = {});
    // "リセット" when every step is done (also when there are none), else "変 換".
    void UpdateMltButtonCaption();
    // The run button offers the reset ("リセット") instead of the run.
    bool resetOffered() const { return resetOffered_; }
    void UpdateMltButtonEnabled();
    // A loaded procedure that is named was edited: it has unsaved edits,
    // and the update button is enabled.
    void LabeledEditMltChange();
    bool hasUnsavedEdits() const { return unsavedEdits_; }
    // Loads the selected registered procedure (asks first when the loaded
    // one has unregistered changes).
    void TreeViewMltRDblClick();
    void ButtonMltUpdClick();
    // Opens the selected step in its page.
    void ListViewMltDblClick();
    // A click on the state column marks every step to do ("変 換"); on
    // another column the caption follows the marks.
    void ListViewMltColumnClick(int column);

    // The registered procedure the page was loaded from (-1 none). A
    // registered or updated procedure becomes the loaded one (update button
    // disabled); deleting a procedure, a page switch or a copy forgets it.
    int loadedProcedure() const { return loaded_; }
    void setLoadedProcedure(int row);

    // The step list's popup: modify (open on its page) and delete.
    QMenu* PopupMenuM = nullptr;
    QAction* PopupM_Mod = nullptr;
    // Its data holds the column the direct edit opens (0: none).
    QAction* PopupM_Edit = nullptr;
    QAction* PopupM_Del = nullptr;
    // `pos` is the pointer in the list's viewport.
    void PopupMenuMPopup(const QPoint& pos);
    // Deletes the selected step after the question "削除しますか？".
    void PopupM_DelClick();

    // The in-place editor of one cell of the selected step: format 1 and 2
    // of macro and replace steps, format 1 of regular-expression steps and
    // the remark of every step. Shift+double click opens it on the cell
    // under the mouse. Enter or leaving the editor commits a changed text
    // (a macro step's extension format gets its leading "."), Esc cancels.
    QLineEdit* EditListViewMlt = nullptr;
    static bool cellEditable(int kind, int column);
    void PopupM_EditClick(int column);
    void EditListViewMltExit();
    // The procedure as the page shows it.
    RegisteredProcedure procedure() const;

    // Reorders the steps by dragging; a move counts as a change of the
    // loaded procedure. Steps keep their done marks.
    ListDrag* ListViewMltDrag = nullptr;

    // The keys of the page's controls; a consumed key comes back as 0.
    // The step list: Shift+Enter edits the remark in place, Enter opens the
    // step on its page, other keys go to the shared work keys.
    void ListViewMltKeyDown(int& key, Qt::KeyboardModifiers modifiers);
    // The registered procedures: Enter loads the selected one, other keys go
    // to the shared work keys.
    void TreeViewMltRKeyDown(int& key, Qt::KeyboardModifiers modifiers);
    // Enter in the name edit or on the step check focuses the run button.
    void EtcMltKeyDown(int& key);

    // The question before a load drops unregistered changes.
    std::function<bool(const QString& text)> ask;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool runStep(int row, QString& error);
    void setResetOffered(bool reset);
    void setUnsavedEdits(bool unsaved);
    void stepsChanged();

    // The height of a step's row.
    int stepRowHeight() const;

    ConversionPageHost& host_;
    EngineSession& session_;
    RegisteredLists& lists_;
    RegisteredTreeModel& procedures_;
    QStandardItemModel steps_;
    int loaded_ = -1;
    int editRow_ = -1;
    int editColumn_ = -1;
    bool running_ = false;
    bool resetOffered_ = false;
    bool unsavedEdits_ = false;
};
