#pragma once

#include <QProgressBar>

class QLabel;

// The status bar's progress bar with a label centred over it that names the
// running operation (blue text on a transparent background).
class StatusProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit StatusProgressBar(QWidget* parent = nullptr);

    QLabel* label() const { return label_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
};
