#include "widgets/scriptedit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace {

constexpr int MarkOffsetLimit = 8;
constexpr char16_t IdeographicSpace = u'\x3000';

QColor inverted(const QColor& colour) {
    return QColor(colour.rgb() ^ 0xFFFFFF);
}

} // namespace

ScriptEdit::ScriptEdit(QWidget* parent)
    : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont editorFont(QStringLiteral("ＭＳ ゴシック"));
    editorFont.setPixelSize(12);
    editorFont.setStyleHint(QFont::TypeWriter);
    setFont(editorFont);
    measure();
}

void ScriptEdit::setMarkOffset(int x, int y) {
    offsetX_ = std::clamp(x, -MarkOffsetLimit, MarkOffsetLimit);
    offsetY_ = std::clamp(y, -MarkOffsetLimit, MarkOffsetLimit);
    viewport()->update();
}

QString ScriptEdit::markText(ScriptEditMark::Kind kind) {
    switch (kind) {
    case ScriptEditMark::Tab:
        return QStringLiteral(">");
    case ScriptEditMark::LineEnd:
        return QStringLiteral("↓");
    case ScriptEditMark::WideSpace:
        return QStringLiteral("□");
    case ScriptEditMark::End:
        break;
    }
    return QStringLiteral("[END]");
}

void ScriptEdit::measure() {
    const QFontMetrics metrics(font());
    cellWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    lineHeight_ = std::max(1, metrics.lineSpacing());
    // Tab stops every four character cells, the tab width by which the
    // caret column of a line is counted.
    setTabStopDistance(4 * cellWidth_);
}

void ScriptEdit::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        measure();
}

QRect ScriptEdit::formattingRect() const {
    const int margin = int(document()->documentMargin());
    return viewport()->rect().adjusted(margin, margin, -margin, -margin);
}

QList<ScriptEditMark> ScriptEdit::marksIn(const QRect& area) const {
    QList<ScriptEditMark> marks;
    const QPointF offset = contentOffset();
    const QTextCursor cursor = textCursor();
    const int selectionStart = cursor.selectionStart();
    const int selectionEnd = cursor.selectionEnd();
    const QFontMetrics metrics(font());
    const int endWidth = metrics.horizontalAdvance(markText(ScriptEditMark::End)) + 1;
    const int wideWidth = metrics.horizontalAdvance(QChar(IdeographicSpace));

    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF geometry = blockBoundingGeometry(block).translated(offset);
        if (geometry.top() > area.bottom())
            break;
        if (!block.isVisible() || geometry.bottom() < area.top())
            continue;
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        const QString text = block.text();
        const int base = block.position();
        const auto add = [&](int index, ScriptEditMark::Kind kind) {
            const QTextLine line = layout->lineForTextPosition(index);
            if (!line.isValid())
                return;
            ScriptEditMark mark;
            mark.kind = kind;
            mark.position = base + index;
            const int x = int(geometry.left() + line.cursorToX(index));
            const int y = int(geometry.top() + line.y());
            const int height = int(line.height());
            if (kind == ScriptEditMark::End) {
                // Not shifted: it sits one pixel right of the last character.
                mark.rect = QRect(x + 1, y, endWidth, height);
            } else {
                const int width = kind == ScriptEditMark::WideSpace ? wideWidth : cellWidth_;
                mark.rect = QRect(x + offsetX_, y + offsetY_, width, height);
                mark.selected = mark.position >= selectionStart && mark.position < selectionEnd;
            }
            marks.append(mark);
        };
        for (int i = 0; i < text.size(); ++i) {
            if (text.at(i) == u'\t')
                add(i, ScriptEditMark::Tab);
            else if (text.at(i) == IdeographicSpace)
                add(i, ScriptEditMark::WideSpace);
        }
        add(int(text.size()), block.next().isValid() ? ScriptEditMark::LineEnd : ScriptEditMark::End);
    }
    return marks;
}

void ScriptEdit::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    drawMarks(event->rect());
}

void ScriptEdit::drawMarks(const QRect& area) {
    const QRect text = formattingRect();
    QPainter painter(viewport());
    // Shifted marks never reach into the margins around the text.
    painter.setClipRect(text.intersected(area));
    painter.setFont(font());
    const QColor base = palette().color(QPalette::Base);
    const QColor ink = palette().color(QPalette::PlaceholderText);
    painter.setPen(ink);
    for (const ScriptEditMark& mark : marksIn(area)) {
        const QColor background = mark.selected ? inverted(base) : base;
        const QRect& cell = mark.rect;
        switch (mark.kind) {
        case ScriptEditMark::Tab: {
            const QRect box(cell.left() + 1, cell.top() + 1, std::max(1, cell.width() - 2),
                            cell.height() - 2);
            painter.fillRect(box, background);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, markText(mark.kind));
            break;
        }
        case ScriptEditMark::LineEnd: {
            const QRect box(cell.left() + 1, cell.top(), cell.width(), cell.height());
            painter.fillRect(box, background);
            painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, markText(mark.kind));
            break;
        }
        case ScriptEditMark::WideSpace:
            painter.fillRect(cell, background);
            painter.drawText(cell, Qt::AlignCenter, markText(mark.kind));
            break;
        case ScriptEditMark::End:
            // Only where it starts inside the text area.
            if (cell.left() - 1 < text.right()) {
                painter.fillRect(cell, base);
                painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, markText(mark.kind));
            }
            break;
        }
    }
}

void ScriptEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    emit doubleClicked();
    QPlainTextEdit::mouseDoubleClickEvent(event);
}
