#include "views/worklistviewicons.h"

#include "engine/worklist/worklist.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <functional>

namespace {

// Drawn at twice the size so that the images stay sharp on dense screens.
constexpr qreal Scale = 2.0;

QPixmap drawImage(const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(int(ImageSize * Scale), int(ImageSize * Scale));
    pixmap.setDevicePixelRatio(Scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return pixmap;
}

void drawBox(QPainter& p, const QColor& fill, const QColor& frame) {
    p.setPen(QPen(frame, 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 1.5, 1.5);
}

void drawTick(QPainter& p, const QColor& colour) {
    QPainterPath tick;
    tick.moveTo(4.5, 8.0);
    tick.lineTo(7.0, 10.8);
    tick.lineTo(11.8, 4.8);
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

void drawFolder(QPainter& p, const QColor& fill, const QColor& frame) {
    QPainterPath folder;
    folder.moveTo(1.5, 4.0);
    folder.lineTo(6.0, 4.0);
    folder.lineTo(7.5, 5.5);
    folder.lineTo(14.5, 5.5);
    folder.lineTo(14.5, 13.5);
    folder.lineTo(1.5, 13.5);
    folder.closeSubpath();
    p.setPen(QPen(frame, 1.0));
    p.setBrush(fill);
    p.drawPath(folder);
    p.drawLine(QPointF(1.5, 7.0), QPointF(14.5, 7.0));
}

void drawArchive(QPainter& p, bool open) {
    const QColor body = open ? QColor(0xf0, 0xc8, 0x50) : QColor(0xc8, 0x9a, 0x5a);
    p.setPen(QPen(QColor(0x70, 0x4a, 0x20), 1.0));
    p.setBrush(body);
    p.drawRect(QRectF(2.5, 3.5, 11, 10));
    // The zip teeth down the middle.
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.0));
    for (int y = 4; y < 13; y += 2) {
        p.drawLine(QPointF(7.0, y + 0.5), QPointF(8.0, y + 0.5));
        p.drawLine(QPointF(8.0, y + 1.5), QPointF(9.0, y + 1.5));
    }
    if (open) {
        p.setPen(QPen(QColor(0x20, 0x60, 0xc0), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10.5, 1.5), QPointF(14.5, 1.5));
        p.drawLine(QPointF(14.5, 1.5), QPointF(14.5, 5.5));
    }
}

void drawDisc(QPainter& p, const QColor& fill) {
    p.setPen(QPen(fill.darker(150), 1.0));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
}

void drawMarkText(QPainter& p, const QString& text) {
    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(2.5, 2.5, 11, 11), Qt::AlignCenter, text);
}

QPixmap makeCheckBox(int state) {
    const bool excluded = state >= WorkStateExcludedUnchecked;
    const bool ticked = state == WorkStateChecked || state == WorkStateExcludedChecked;
    return drawImage([&](QPainter& p) {
        const QColor fill = excluded ? QColor(0xe0, 0xe0, 0xe0) : Qt::white;
        const QColor frame = excluded ? QColor(0x90, 0x90, 0x90) : QColor(0x40, 0x40, 0x40);
        drawBox(p, fill, frame);
        if (excluded) {
            // Excluded folders are hatched so that they read as "not converted".
            p.setPen(QPen(QColor(0xa8, 0xa8, 0xa8), 1.0));
            p.drawLine(QPointF(3.0, 13.0), QPointF(13.0, 3.0));
        }
        if (ticked)
            drawTick(p, excluded ? QColor(0x70, 0x70, 0x70) : QColor(0x00, 0x80, 0x00));
    });
}

QPixmap makeEdit(int index) {
    return drawImage([&](QPainter& p) {
        switch (index) {
        case 0: { // changed name: a pencil
            p.setPen(QPen(QColor(0x30, 0x30, 0x90), 1.0));
            p.setBrush(QColor(0xff, 0xd0, 0x40));
            QPainterPath pencil;
            pencil.moveTo(3.0, 13.0);
            pencil.lineTo(4.0, 10.0);
            pencil.lineTo(11.0, 3.0);
            pencil.lineTo(13.0, 5.0);
            pencil.lineTo(6.0, 12.0);
            pencil.closeSubpath();
            p.drawPath(pencil);
            break;
        }
        case 1:
            drawFolder(p, QColor(0xf6, 0xd3, 0x6b), QColor(0xa0, 0x78, 0x10));
            break;
        case 2:
            drawArchive(p, false);
            break;
        case 3: { // group start: a flag
            p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.2));
            p.drawLine(QPointF(4.0, 2.5), QPointF(4.0, 14.0));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xd0, 0x20, 0x20));
            QPainterPath flag;
            flag.moveTo(4.5, 2.5);
            flag.lineTo(13.0, 5.5);
            flag.lineTo(4.5, 8.5);
            flag.closeSubpath();
            p.drawPath(flag);
            break;
        }
        case 4: // error
        case 6:
            drawDisc(p, QColor(0xd0, 0x20, 0x20));
            drawMarkText(p, QStringLiteral("×"));
            break;
        case 5: // forced change
            drawDisc(p, QColor(0x20, 0x70, 0xd0));
            drawMarkText(p, QStringLiteral("F"));
            break;
        case 7: // warning
            drawDisc(p, QColor(0xe0, 0x90, 0x00));
            drawMarkText(p, QStringLiteral("!"));
            break;
        default:
            break;
        }
    });
}

QPixmap makeDirFile(int index) {
    return drawImage([&](QPainter& p) {
        switch (index) {
        case 0: // a folder of the path: open and paler
            drawFolder(p, QColor(0xfb, 0xe8, 0xa8), QColor(0xa0, 0x78, 0x10));
            break;
        case 1:
            drawFolder(p, QColor(0xf6, 0xd3, 0x6b), QColor(0xa0, 0x78, 0x10));
            break;
        case 2:
            drawArchive(p, false);
            break;
        case 3:
            drawArchive(p, true);
            break;
        default:
            break;
        }
    });
}

// The images live until the application object goes: pixmaps must not
// outlive it.
struct ImageCache {
    std::array<QPixmap, 5> checkBoxes;
    std::array<QIcon, 8> edits;
    std::array<QIcon, 4> dirFiles;
};

ImageCache*& cacheSlot() {
    static ImageCache* cache = nullptr;
    return cache;
}

void dropCache() {
    delete cacheSlot();
    cacheSlot() = nullptr;
}

ImageCache& cache() {
    ImageCache*& slot = cacheSlot();
    if (!slot) {
        slot = new ImageCache;
        qAddPostRoutine(dropCache);
    }
    return *slot;
}

// The image at index of images, drawn by make on first use; a null image
// for an index outside images.
template <class Image, size_t Count, class Make>
Image cachedImage(std::array<Image, Count>& images, int index, Make make) {
    if (index < 0 || size_t(index) >= Count)
        return {};
    Image& image = images[size_t(index)];
    if (image.isNull())
        image = make(index);
    return image;
}

} // namespace

QPixmap CheckBoxImage(int state) {
    if (state != WorkStateUnchecked && state != WorkStateChecked && state != WorkStateExcludedUnchecked &&
        state != WorkStateExcludedChecked)
        return {};
    return cachedImage(cache().checkBoxes, state, makeCheckBox);
}

QIcon EditImage(int index) {
    return cachedImage(cache().edits, index, [](int i) { return QIcon(makeEdit(i)); });
}

QIcon DirFileImage(int index) {
    return cachedImage(cache().dirFiles, index, [](int i) { return QIcon(makeDirFile(i)); });
}
