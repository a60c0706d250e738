#include "widgets/statusprogressbar.h"

#include <QLabel>
#include <QPalette>

StatusProgressBar::StatusProgressBar(QWidget* parent)
    : QProgressBar(parent)
    , label_(new QLabel(this)) {
    setTextVisible(false);
    label_->setAlignment(Qt::AlignCenter);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setAutoFillBackground(false);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label_->setPalette(palette);
    label_->setGeometry(rect());
}

void StatusProgressBar::resizeEvent(QResizeEvent* event) {
    QProgressBar::resizeEvent(event);
    label_->setGeometry(rect());
}
