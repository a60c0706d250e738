#include "mainwindow/registeredlistcommands.h"

#include "dialogs/formpagereg.h"
#include "engine/reglists/registeredlists.h"
#include "engine/reglists/regsections.h"
#include "mainwindow/mainglobals.h"
#include "pages/conversionpage.h"
#include "pages/multipage.h"
#include "pages/scriptpage.h"
#include "settings/settingsfile.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>

RegisteredListCommands::RegisteredListCommands(QWidget& window, RegisteredListCommandsHost& host,
                                               RegisteredLists& lists, ScriptPage& script, MultiPage& multi,
                                               RegisterPages& pages, const QString& iniPath)
    : QObject(&window)
    , window_(window)
    , host_(host)
    , lists_(lists)
    , script_(script)
    , multi_(multi)
    , pages_(pages)
    , iniPath_(iniPath) {
    buildMenu();
}

void RegisteredListCommands::buildMenu() {
    const auto named = [](auto* object, const QString& name) {
        object->setObjectName(name);
        return object;
    };
    PopupMenuR = named(new QMenu(&window_), QStringLiteral("PopupMenuR"));
    PopupR_Page = named(PopupMenuR->addMenu(QStringLiteral("ページ(&P)")), QStringLiteral("PopupR_Page"));
    auto* pages = new QActionGroup(PopupR_Page);
    for (int page = 0; page < 10; ++page) {
        QAction* item = named(PopupR_Page->addAction(QStringLiteral("%1 : ").arg(page)),
                              QStringLiteral("PopupR_P%1").arg(page));
        item->setCheckable(true);
        item->setVisible(false);
        pages->addAction(item);
        PopupR_P[size_t(page)] = item;
        connect(item, &QAction::triggered, this, [this, page] {
            if (const int kind = activeRegKind(); kind >= 0)
                PopupR_PClick(kind, page);
        });
    }
    PopupR_Page->addSeparator();
    PopupR_PageR = named(PopupR_Page->addAction(QStringLiteral("設定(&O)")), QStringLiteral("PopupR_PageR"));
    connect(PopupR_PageR, &QAction::triggered, this, [this] {
        if (const int kind = activeRegKind(); kind >= 0)
            PopupR_PageRClick(kind);
    });
    PopupMenuR->addSeparator();
    PopupR_Reg = named(PopupMenuR->addAction(QStringLiteral("登録(&R)")), QStringLiteral("PopupR_Reg"));
    PopupR_Upd = named(PopupMenuR->addAction(QStringLiteral("更新(&U)")), QStringLiteral("PopupR_Upd"));
    PopupR_Del = named(PopupMenuR->addAction(QStringLiteral("削除(&D)")), QStringLiteral("PopupR_Del"));
    PopupR_Inp = named(PopupMenuR->addMenu(QStringLiteral("取込(&I)")), QStringLiteral("PopupR_Inp"));
    PopupR_InpNew = named(PopupR_Inp->addAction(QStringLiteral("新規(&N)")), QStringLiteral("PopupR_InpNew"));
    PopupR_InpUpd = named(PopupR_Inp->addAction(QStringLiteral("上書(&U)")), QStringLiteral("PopupR_InpUpd"));
    PopupMenuR->addSeparator();
    PopupR_Copy = named(PopupMenuR->addMenu(QStringLiteral("コピー(&C)")), QStringLiteral("PopupR_Copy"));
    for (int page = 0; page < 10; ++page) {
        QAction* item = named(PopupR_Copy->addAction(QStringLiteral("%1 : ").arg(page)),
                              QStringLiteral("PopupR_C%1").arg(page));
        PopupR_C[size_t(page)] = item;
        connect(item, &QAction::triggered, this, [this, page] {
            if (const int kind = activeRegKind(); kind >= 0)
                PopupR_CClick(kind, page);
        });
    }
    connect(PopupMenuR, &QMenu::aboutToShow, this, &RegisteredListCommands::PopupMenuRPopup);
    connect(PopupR_Reg, &QAction::triggered, this, &RegisteredListCommands::PopupR_RegClick);
    connect(PopupR_Upd, &QAction::triggered, this, [this] { PopupR_UpdClick(PopupR_Upd); });
    connect(PopupR_Del, &QAction::triggered, this, &RegisteredListCommands::PopupR_DelClick);
    connect(PopupR_InpNew, &QAction::triggered, this, &RegisteredListCommands::PopupR_InpNewClick);
    connect(PopupR_InpUpd, &QAction::triggered, this, &RegisteredListCommands::PopupR_InpUpdClick);

    // The registered lists and trees of the six pages open it.
    for (int page = PageMacro; page <= PageMulti; ++page) {
        QAbstractItemView* view = registeredView(page);
        if (!view)
            continue;
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            const QModelIndex at = view->indexAt(pos);
            if (at.isValid())
                view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
            PopupMenuR->exec(view->viewport()->mapToGlobal(pos));
        });
    }
}

QAbstractItemView* RegisteredListCommands::registeredView(int page) const {
    if (ConversionPage* conversion = host_.conversionPage(page))
        return conversion->registeredList();
    return page == PageMulti ? multi_.TreeViewMltR : nullptr;
}

int RegisteredListCommands::activeRegKind() const {
    const int page = host_.activePage();
    return page >= PageMacro && page <= PageMulti ? page - 1 : -1;
}

int RegisteredListCommands::selectedRegisteredRow() const {
    const QAbstractItemView* view = registeredView(host_.activePage());
    if (!view || !view->selectionModel())
        return -1;
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return -1;
    QModelIndex index = selected.first();
    while (index.parent().isValid())
        index = index.parent();
    return index.row();
}

void RegisteredListCommands::PopupMenuRPopup() {
    const int kind = activeRegKind();
    if (kind < 0)
        return;
    PopupR_Inp->menuAction()->setVisible(kind == RegScript);
    const int current = lists_.CurrentPage(kind);
    for (int page = 0; page < 10; ++page) {
        const QString entry = pages_.PageNames[size_t(kind * 10 + page)];
        const QString caption = QStringLiteral("%1 : ").arg(page) + entry.mid(1);
        QAction* pageItem = PopupR_P[size_t(page)];
        pageItem->setVisible(entry.startsWith(u'1'));
        pageItem->setText(caption);
        pageItem->setChecked(page == current);
        QAction* copyItem = PopupR_C[size_t(page)];
        copyItem->setText(caption);
        copyItem->setEnabled(page != current);
    }
}

void RegisteredListCommands::PopupR_RegClick() {
    const int kind = activeRegKind();
    if (kind == RegScript) {
        script_.registerScript();
        return;
    }
    if (kind == RegMulti) {
        const RegisteredProcedure procedure = multi_.procedure();
        if (procedure.steps.isEmpty())
            return;
        // The procedure is registered under its name: without one the user
        // is told so and put where it goes.
        if (procedure.name.isEmpty()) {
            host_.showMessage(QStringLiteral("登録名が空のため登録できません。登録名を入力してください。"));
            multi_.LabeledEditMlt->setFocus(Qt::OtherFocusReason);
            return;
        }
        RegisteredTreeModel& tree = lists_.tree(RegMulti);
        const int row = tree.appendProcedure(procedure);
        multi_.TreeViewMltR->setCurrentIndex(tree.index(row, 0));
        multi_.TreeViewMltR->scrollTo(tree.index(row, 0));
        multi_.setLoadedProcedure(row);
        return;
    }
    const ConversionPage* page = host_.conversionPage(host_.activePage());
    if (!page)
        return;
    const ConvertStep step = page->toStep();
    if (step.kind == StepUnknown)
        return;
    // A new item has no name yet: the user names it in place.
    RegisteredTableModel& table = lists_.table(kind);
    const int row = table.appendItem(RegisteredItem{QString(), RegisteredItemValues(step)});
    QAbstractItemView* view = page->registeredList();
    view->setCurrentIndex(table.index(row, 0));
    view->scrollTo(table.index(row, 0));
    view->setFocus(Qt::OtherFocusReason);
}

void RegisteredListCommands::PopupR_UpdClick(QObject* sender) {
    const int kind = activeRegKind();
    if (kind == RegScript) {
        script_.updateSelectedScript();
        return;
    }
    const int row = selectedRegisteredRow();
    if (kind < 0 || row < 0)
        return;
    if (kind == RegMulti) {
        const RegisteredProcedure procedure = multi_.procedure();
        if (sender && (procedure.name.isEmpty() || procedure.steps.isEmpty() ||
                       !host_.askQuestion(QStringLiteral("更新しますか？"))))
            return;
        lists_.tree(RegMulti).setProcedure(row, procedure);
        multi_.setLoadedProcedure(row);
        return;
    }
    const ConvertStep step = host_.conversionPage(host_.activePage())->toStep();
    // An item without its main text could never be run: it is refused, and
    // the user told why nothing happened.
    if (step.kind == StepUnknown) {
        host_.showMessage(QStringLiteral("入力欄が空のため更新できません。"));
        return;
    }
    if (!host_.askQuestion(QStringLiteral("更新しますか？")))
        return;
    lists_.table(kind).setValues(row, RegisteredItemValues(step));
}

void RegisteredListCommands::PopupR_DelClick() {
    const int kind = activeRegKind();
    const int row = selectedRegisteredRow();
    if (kind < 0 || row < 0 || !host_.askQuestion(QStringLiteral("削除しますか？")))
        return;
    // The Script and Multi pages forget an item being edited themselves.
    lists_.list(kind).removeItem(row);
}

void RegisteredListCommands::PopupR_InpNewClick() {
    if (activeRegKind() == RegScript)
        script_.importScript();
}

void RegisteredListCommands::PopupR_InpUpdClick() {
    const int row = selectedRegisteredRow();
    if (activeRegKind() == RegScript && row >= 0 && script_.unsavedMayGo())
        script_.importOver(row);
}

bool RegisteredListCommands::PopupR_PClick(int kind, int page) {
    const QString problem = lists_.switchPage(kind, page);
    if (!problem.isEmpty())
        host_.showMessage(problem);
    return problem.isEmpty();
}

bool RegisteredListCommands::PopupR_CClick(int kind, int page) {
    const QString problem = lists_.copyFromPage(kind, page);
    if (!problem.isEmpty())
        host_.showMessage(problem);
    return problem.isEmpty();
}

void RegisteredListCommands::PopupR_PageRClick(int kind) {
    TFormPageReg dialog(pages_, iniPath_, &window_);
    dialog.Kind = kind;
    dialog.MessageReporter = [this](const QString& text) { host_.showMessage(text); };
    dialog.exec();
}
