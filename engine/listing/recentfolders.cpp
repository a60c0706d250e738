/*
 * Keeps recent folders newest first, without duplicates, trimmed to MaxCount after each add.
 */
#include "engine/listing/recentfolders.h"

void RecentFolders::add(const QString& folder) {
    const qsizetype old = folders_.indexOf(folder);
    if (old >= 0) {
        // An existing entry moves to the top, so the count stays the same.
        folders_.move(old, 0);
        return;
    }
    folders_.prepend(folder);
    while (folders_.size() > MaxCount)
        folders_.removeLast();
}
