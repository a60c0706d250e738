#pragma once

#include <QStringList>

// The recent folders of the File menu, newest first. The menu shows them
// between its two separators; the settings file stores them.
class RecentFolders {
public:
    static constexpr int MaxCount = 10;

    // The folders read at start-up, in stored order.
    void setFolders(const QStringList& folders) { folders_ = folders; }
    const QStringList& folders() const { return folders_; }

    // Puts a folder at the top. A folder already listed (same text, case
    // sensitive) moves up instead of being added twice; beyond MaxCount the
    // oldest ones go.
    void add(const QString& folder);

private:
    QStringList folders_;
};
