#pragma once

// The busy cursor for the whole application while a guard lives, also when
// an exception passes. Guards nest; a moved-from guard restores nothing.

#include <QApplication>
#include <QCursor>

#include <utility>

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() {
        if (active_)
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(WaitCursor&& other) noexcept
        : active_(std::exchange(other.active_, false)) {}
    WaitCursor& operator=(WaitCursor&& other) noexcept {
        if (this != &other) {
            if (active_)
                QApplication::restoreOverrideCursor();
            active_ = std::exchange(other.active_, false);
        }
        return *this;
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool active_ = true;
};
