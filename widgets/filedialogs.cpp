#include "widgets/filedialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTranslator>
#include <QTreeView>

#include <algorithm>

namespace {

// Hands the icon provider's type names to the catalogue's file dialog context.
class FileTypeTexts : public QTranslator {
public:
    FileTypeTexts(const QTranslator* catalogue, QObject* parent)
        : QTranslator(parent)
        , catalogue_(catalogue) {}

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        return catalogue_->translate("QFileDialog", sourceText, nullptr, n);
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator* catalogue_;
};

// A type name with no Japanese in it is a file type's English description
// (the shared MIME database lacks a Japanese one for a few types): such a
// file is named by its extension, as "TOML ファイル", or "ファイル".
QString japaneseTypeName(const QString& type, const QFileInfo& info) {
    const bool english = std::all_of(type.cbegin(), type.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!english || !info.isFile())
        return type;
    const QString suffix = info.suffix().toUpper();
    return suffix.isEmpty() ? QStringLiteral("ファイル") : suffix + QStringLiteral(" ファイル");
}

// The file list of a dialog with its size and date columns worded by the
// program's locale, and type names in Japanese.
class LocaleFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const QVariant text = QIdentityProxyModel::data(index, role);
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || text.toString().isEmpty())
            return text;
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case SizeColumn:
            return QLocale().formattedDataSize(files->size(source));
        case TypeColumn:
            return japaneseTypeName(text.toString(), files->fileInfo(source));
        case DateColumn:
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            return text;
        }
    }

private:
    // QFileSystemModel's columns: name, size, type, date modified.
    static constexpr int SizeColumn = 1;
    static constexpr int TypeColumn = 2;
    static constexpr int DateColumn = 3;
};

QString chosen(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

void InstallFileDialogTexts(QCoreApplication& app, const QTranslator* catalogue) {
    QCoreApplication::installTranslator(new FileTypeTexts(catalogue, &app));
}

void PrepareFileDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new LocaleFileColumns(&dialog));
    // Qt's default widths cut the Japanese type names and dates short: the
    // columns get the width of their longest usual text, the dialog room
    // for them beside the names.
    auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!files)
        return;
    const QFontMetrics metrics = files->fontMetrics();
    const QLocale locale;
    const QString widest[] = {
        locale.formattedDataSize(1023 * 1024 * 1024 - 1), QStringLiteral("平文テキストドキュメント"),
        locale.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59)), QLocale::ShortFormat)};
    const int sideWidth =
        metrics.horizontalAdvance(QStringLiteral("コンピュータ")) + 6 * metrics.averageCharWidth();
    // The names keep their column; frames, margins and the scroll bar come on top.
    int needed = sideWidth + files->header()->sectionSize(0) + 10 * metrics.averageCharWidth();
    for (int column = 1; column <= 3; ++column) {
        const int width = metrics.horizontalAdvance(widest[column - 1]) + 3 * metrics.averageCharWidth();
        files->header()->resizeSection(column, std::max(width, files->header()->sectionSize(column)));
        needed += width;
    }
    // The side bar shows "コンピュータ" whole.
    if (auto* side = dialog.findChild<QWidget*>(QStringLiteral("sidebar")))
        side->setMinimumWidth(sideWidth);
    dialog.resize(std::max(dialog.width(), needed), dialog.height());
}

QString ChooseFolder(QWidget* parent, const QString& caption, const QString& start) {
    QFileDialog dialog(parent, caption);
    PrepareFileDialog(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(start);
    return chosen(dialog);
}

QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& start,
                         const QString& filter) {
    QFileDialog dialog(parent, caption);
    PrepareFileDialog(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(filter);
    const QFileInfo info(start);
    if (info.isDir()) {
        dialog.setDirectory(start);
    } else {
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    return chosen(dialog);
}
