#pragma once

// What the Rename page and the date and attribute page work with: the
// engine session, the main window's shared controls and the main window's
// handlers they call. The main window fills it once when it builds the
// pages; the session and controls it points at live as long as the window.

#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class BusyState;
class EngineSession;
class FilePage;
class QObject;
class WorkListView;
class WorkStatusBar;
struct AppOptions;

struct DiskPageHost {
    // The engine: the lists, the check and the execution, where the work
    // list came from; its progress shows in the window.
    EngineSession* session = nullptr;
    BusyState* busy = nullptr;
    WorkListView* workView = nullptr;
    WorkStatusBar* statusBar = nullptr;
    FilePage* filePage = nullptr;
    const AppOptions* options = nullptr; // read when used: the options dialog may change them

    // --- the main window's handlers ------------------------------------------
    // Shows the File page through the page switch (the tree gets the focus).
    std::function<void()> showFilePage;
    // Focuses the main control of the current page.
    std::function<void()> focusPageControl;
    // Shows the work-list count as the caller counted it (checked entries,
    // all entries); a non-empty text becomes FolderText.
    std::function<void(const QString& folderText, int checked, int total)> showWorkCount;
    // The key handler shared by the page buttons and lists (Ctrl+A runs the
    // work list's select-check cycle); true when it handled the key.
    std::function<bool(QObject* sender, int key, Qt::KeyboardModifiers modifiers)> workKeyDown;
    // The Multi page's button follows the work list (filled by the Multi page).
    std::function<void()> updateMltButtonEnabled;
    // Hands lines to the external editor and replaces them by what comes
    // back; false (lines unchanged) when nothing came back. The main window
    // reports an editor that could not be started.
    std::function<bool(QStringList& lines)> editInExternalEditor;
    // A notice, and a question answered with Yes (true) or No.
    std::function<void(const QString& text)> showMessage;
    std::function<bool(const QString& text)> askQuestion;
};
