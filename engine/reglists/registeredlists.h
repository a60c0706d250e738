#pragma once

// The registered lists of the six kinds: the items of each kind's current
// register page, held in item models that the pages' list views and trees
// show, with the changed mark that decides whether a list is written back,
// the current page and section of each kind, and the page switch and the
// copy from another page.
//
// Only the current page of each kind lives in memory; every other page
// lives only in the data file.
//
// The changed mark: false while a list holds exactly what its section holds.
// Every change through the models sets it (edits, additions, deletions,
// moves, a read that appends); a read that replaces the list clears it; a
// write leaves it as it is.

#include "engine/reglists/regkinds.h"
#include "engine/reglists/regsections.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QString>

#include <array>
#include <memory>

class IniDocument;

// Model role of a script item whose stored file name cannot name a file in
// the data folder (true); such an item loads as an error.
inline constexpr int ScriptFileErrorRole = Qt::UserRole + 1;

// The items of one kind's current page, as a model.
class RegisteredListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    int kind() const { return kind_; }

    // The changed mark.
    bool changed() const { return changed_; }
    void setChanged(bool changed) { changed_ = changed; }

    // Number of items (top-level rows).
    virtual int count() const = 0;
    // The name of an item.
    virtual QString name(int row) const = 0;
    // Deletes an item (with its nodes) and sets the mark.
    virtual void removeItem(int row) = 0;

    // Fills the list from a section: append false replaces the items and
    // clears the mark, append true adds them after the current ones and sets
    // the mark.
    virtual void read(const IniDocument& data, const QString& section, bool append) = 0;
    // Writes the items into `section` (erased first) when the mark is set;
    // true when it wrote. The mark stays.
    bool write(IniDocument& data, const QString& section) const;

protected:
    RegisteredListModel(int kind, QObject* parent);
    virtual void writeSection(IniDocument& data, const QString& section) const = 0;
    // Moves top-level rows within the list, as moveRows asks.
    template <typename List>
    bool moveTopRows(List& list, const QModelIndex& sourceParent, int sourceRow, int count,
                     const QModelIndex& destinationParent, int destinationChild);

private:
    int kind_;
    bool changed_ = false;
};

// The list of a macro, replace, filter or regular-expression kind: one row
// per item, the name in column 0 and the values in the columns after it
// (the options column last; the views hide it). The name is edited in place.
class RegisteredTableModel : public RegisteredListModel {
    Q_OBJECT
public:
    RegisteredTableModel(int kind, QObject* parent = nullptr);

    // The column of the options letters (hidden in the views), -1 for the
    // macro kind, which has none.
    int optionsColumn() const;

    const QList<RegisteredItem>& items() const { return items_; }
    const RegisteredItem& item(int row) const { return items_.at(row); }
    // Appends an item and returns its row.
    int appendItem(const RegisteredItem& item);
    // Gives an item new values; its name stays.
    void setValues(int row, const QStringList& values);
    // Renames an item (control characters are removed).
    void setName(int row, const QString& name);
    // Replaces the items and clears the mark.
    void setItems(const QList<RegisteredItem>& items);

    int count() const override { return int(items_.size()); }
    QString name(int row) const override { return items_.at(row).name; }
    void removeItem(int row) override;
    void read(const IniDocument& data, const QString& section, bool append) override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The in-place rename of column 0: control characters are removed, and
    // a changed name sets the mark.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                  const QModelIndex& destinationParent, int destinationChild) override;

protected:
    void writeSection(IniDocument& data, const QString& section) const override;

private:
    QList<RegisteredItem> items_;
};

// The tree of the script or the combined-procedure kind. Only the top level
// (the names) is shown; the nodes below it hold the values:
//   script:  name -> file name, ScrOptions
//   procedure: name -> one node per step ("[マクロ]" ..., empty for an
//            unknown kind) -> format 1, format 2, options, remark
class RegisteredTreeModel : public RegisteredListModel {
    Q_OBJECT
public:
    RegisteredTreeModel(int kind, QObject* parent = nullptr);

    // The script kind. A script's name is stored plain: it loses its
    // control characters when it is set.
    const QList<RegisteredItem>& scripts() const { return scripts_; }
    const RegisteredItem& script(int row) const { return scripts_.at(row); }
    int appendScript(const RegisteredItem& item);
    void setScript(int row, const RegisteredItem& item);
    // Whether the item's stored file name can name a file (see
    // ScriptFileNameValid); an item without one loads as an error.
    bool scriptFileValid(int row) const;

    // The combined-procedure kind.
    const QList<RegisteredProcedure>& procedures() const { return procedures_; }
    const RegisteredProcedure& procedure(int row) const { return procedures_.at(row); }
    int appendProcedure(const RegisteredProcedure& procedure);
    void setProcedure(int row, const RegisteredProcedure& procedure);

    int count() const override;
    QString name(int row) const override;
    void removeItem(int row) override;
    void read(const IniDocument& data, const QString& section, bool append) override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                  const QModelIndex& destinationParent, int destinationChild) override;

protected:
    void writeSection(IniDocument& data, const QString& section) const override;

private:
    bool isScript() const { return kind() == RegScript; }
    QString nodeText(const QModelIndex& index) const;

    QList<RegisteredItem> scripts_;
    QList<RegisteredProcedure> procedures_;
};

// The six lists with their current pages.
class RegisteredLists : public QObject {
    Q_OBJECT
public:
    explicit RegisteredLists(QObject* parent = nullptr);
    ~RegisteredLists() override;

    RegisteredListModel& list(int kind) const;
    // The four list kinds (RegMacro to RegRegular).
    RegisteredTableModel& table(int kind) const;
    // RegScript and RegMulti.
    RegisteredTreeModel& tree(int kind) const;

    // The data file that the reads and writes without a given file open.
    void setDataPath(const QString& path) { dataPath_ = path; }
    const QString& dataPath() const { return dataPath_; }

    // The register page shown for each kind (0 to 9) and its section.
    int CurrentPage(int kind) const { return currentPages_.at(size_t(kind)); }
    QString CurrentSection(int kind) const { return RegSection(kind, CurrentPage(kind)); }
    const std::array<int, RegKindCount>& currentPages() const { return currentPages_; }
    // Pages outside 0 to 9 count as page 0.
    void setCurrentPages(const std::array<int, RegKindCount>& pages);

    // The reader with an open data file: fills the kind's list from
    // `section`, then tells reloaded(kind).
    void read(int kind, const IniDocument& data, const QString& section, bool append);
    // The same for a table kind (RegMacro to RegRegular) whose section was
    // read already (ReadRegisteredItems): fills the list with `items`.
    void setRead(int kind, const QList<RegisteredItem>& items);
    // The reader without a file: reads the data file itself. When the file
    // cannot be read the list stays as it was and false comes back.
    bool read(int kind, const QString& section, bool append, QString* error = nullptr);
    // The writer with an open data file: the kind's list into its current
    // section when it is marked; true when it wrote.
    bool write(int kind, IniDocument& data) const;
    // The writer without a file: when the list is marked, reads the data
    // file, writes the list into it and saves it (atomically). False when
    // the file could not be read or saved (it is then left as it was).
    bool write(int kind, QString* error = nullptr) const;

    // Switches a kind to another register page (also to the page shown):
    // writes the shown list when it is marked, then reads the new page's
    // section. When the list cannot be written or the new page cannot be
    // read, nothing changes and the message for the user comes back;
    // otherwise the empty text.
    QString switchPage(int kind, int page);
    // Appends the items of another register page to the shown list and
    // marks it changed. Returns the message for the user when the data file
    // cannot be read (nothing changes), else the empty text.
    QString copyFromPage(int kind, int page);

signals:
    // A kind's list was read anew (start-up, page switch, copy from a page):
    // the item being edited on its page no longer has a known row.
    void reloaded(int kind);

private:
    std::array<std::unique_ptr<RegisteredListModel>, RegKindCount> lists_;
    std::array<int, RegKindCount> currentPages_{};
    QString dataPath_;
};
