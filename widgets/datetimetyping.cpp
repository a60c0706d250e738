#include "widgets/datetimetyping.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <utility>

namespace {

class SectionJumpFilter : public QObject {
public:
    SectionJumpFilter(QDateTimeEdit* picker, QLineEdit* text)
        : QObject(picker)
        , picker_(picker)
        , text_(text) {
        picker->installEventFilter(this);
        text->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == picker_ && event->type() == QEvent::KeyPress)
            return keyPress(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn ||
            event->type() == QEvent::FocusOut)
            movedByItself_ = false;
        if (watched == text_ && event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            watched->event(event);
            if (!text_->hasSelectedText())
                selectSection(sectionAtCaret());
            return true;
        }
        return false;
    }

private:
    // A key for the picker; true when it was handled here.
    bool keyPress(QKeyEvent* key) {
        const bool movedByItself = std::exchange(movedByItself_, false);
        if (movedByItself &&
            (isSeparator(key) || (key->key() == Qt::Key_Right && !(key->modifiers() & ~Qt::KeypadModifier))))
            return true;
        const bool home = key->key() == Qt::Key_Home;
        if ((home || key->key() == Qt::Key_End) && !(key->modifiers() & Qt::ShiftModifier)) {
            // The picker handles the key first (its owner may act on it).
            picker_->event(key);
            if (picker_->hasFocus() && picker_->isVisible())
                selectSection(home ? 0 : lastDigitSection());
            return true;
        }
        if (key->text().size() != 1 || !key->text().at(0).isDigit())
            return false;
        const int section = picker_->currentSectionIndex();
        picker_->event(key);
        movedByItself_ = picker_->currentSectionIndex() != section;
        return true;
    }

    // A separator as typed between sections: a printable character that is
    // neither a letter nor a digit.
    static bool isSeparator(const QKeyEvent* key) {
        const QString text = key->text();
        return text.size() == 1 && text.at(0).isPrint() && !text.at(0).isLetterOrNumber() &&
               !(key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    }

    // Where section `index` starts in the text.
    int sectionStart(int index) const {
        picker_->setCurrentSectionIndex(index);
        return text_->cursorPosition();
    }

    // The characters of the section starting at `start`: its digits, or its
    // letters (a month or weekday name).
    int sectionLength(int start) const {
        const QString text = text_->text();
        const bool digits = start < text.size() && text.at(start).isDigit();
        int end = start;
        while (end < text.size() && (digits ? text.at(end).isDigit() : text.at(end).isLetter()))
            ++end;
        return end - start;
    }

    int sectionAtCaret() const {
        const int caret = text_->cursorPosition();
        int found = 0;
        for (int index = 1; index < picker_->sectionCount(); ++index) {
            if (sectionStart(index) <= caret)
                found = index;
        }
        return found;
    }

    // A weekday name follows from the date and takes no digits.
    int lastDigitSection() const {
        for (int index = picker_->sectionCount() - 1; index > 0; --index) {
            const int start = sectionStart(index);
            if (start < text_->text().size() && text_->text().at(start).isDigit())
                return index;
        }
        return 0;
    }

    // Selects like the picker's own Tab does: backwards, so that the caret
    // stays at the section's start and the picker keeps it current.
    void selectSection(int index) {
        if (picker_->sectionCount() == 0)
            return;
        const int start = sectionStart(index);
        const int length = sectionLength(start);
        text_->setSelection(start + length, -length);
    }

    QDateTimeEdit* picker_;
    QLineEdit* text_;
    // The last key was a digit after which the picker moved on to the next
    // section by itself.
    bool movedByItself_ = false;
};

} // namespace

void EnableSectionTyping(QDateTimeEdit* picker) {
    if (auto* text = picker->findChild<QLineEdit*>())
        new SectionJumpFilter(picker, text);
}
