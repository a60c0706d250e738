#pragma once

// The script editor of the Script page: a plain-text editor that shows
// invisible characters as marks drawn over the text: ">" for a tab, "↓" for a
// line end, "□" for the ideographic space U+3000 and "[END]" after the last
// character. The marks follow the options ScrX and ScrY (a shift in pixels)
// and never spill into the margins around the text.

#include <QList>
#include <QPlainTextEdit>
#include <QRect>
#include <QString>

// One mark as it is drawn, in viewport coordinates.
struct ScriptEditMark {
    enum Kind { Tab, LineEnd, WideSpace, End };
    Kind kind = Tab;
    int position = 0; // character index in the document (End: the document's length)
    QRect rect;       // the mark's cell, shifted by the mark offset
    bool selected = false;
};

class ScriptEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ScriptEdit(QWidget* parent = nullptr);

    // The shift of every mark (ScrX, ScrY); clamped to -8..8.
    void setMarkOffset(int x, int y);
    int markOffsetX() const { return offsetX_; }
    int markOffsetY() const { return offsetY_; }

    // The width of one character cell and the height of one line, measured
    // from the editor's font.
    int cellWidth() const { return cellWidth_; }
    int lineHeight() const { return lineHeight_; }

    // The rectangle the text is laid out in (the viewport without the
    // document margin): marks are clipped to it.
    QRect formattingRect() const;

    // The marks of the blocks that intersect `area` (viewport coordinates).
    QList<ScriptEditMark> marksIn(const QRect& area) const;

    // The text of a mark.
    static QString markText(ScriptEditMark::Kind kind);

signals:
    // A double click arrived; sent before the editor selects the word.
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void measure();
    void drawMarks(const QRect& area);

    int offsetX_ = 0;
    int offsetY_ = 0;
    int cellWidth_ = 6;
    int lineHeight_ = 12;
};
