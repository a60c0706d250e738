#pragma once

// An INI-style document held in memory: sections of "key=value" lines.
//
// - Sections and keys keep their file order; new ones are appended.
// - Section and key names are compared without regard to case.
// - A key line is split at its first "="; the value is taken as it stands
//   (never trimmed), the key without surrounding blanks.
// - A section or key that appears twice keeps its first occurrence.
// - Lines outside any section and lines without "=" are dropped.
//
// Files are read through the text codec (any supported encoding) and saved
// whole, atomically, as UTF-16LE with byte-order mark and CR LF line ends.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// What load() made of a file it could read.
enum class IniContent {
    Intact,     // every line read (or no file)
    Damaged,    // parts could not be read and are left out; the rest is here
    Unreadable, // text or bytes without a single section: the document is empty
};

class IniDocument {
public:
    IniDocument() = default;

    // Replaces the contents with the file at `path`. A missing file gives an
    // empty document and counts as success; a file that exists but cannot be
    // read returns false with `error` set and leaves the document empty.
    // `content` tells how much of a read file could be understood: a damaged
    // line loses only itself, never the keys after it.
    bool load(const QString& path, QString* error = nullptr, IniContent* content = nullptr);
    // Writes the whole document to `path` atomically (see writeFileAtomic;
    // `tempName` is the temporary file's bare name, by default the file's
    // name + ".___"). A failed save leaves the old file intact.
    bool save(const QString& path, QString* error = nullptr, const QString& tempName = QString()) const;

    // Replaces the contents with the given lines / returns the file lines.
    // The result is false when a line could not be understood and was left
    // out: a line holding control characters or replacement characters, or
    // a key line outside any section. Blank lines and other lines without
    // "=" (comments) are dropped without counting.
    bool setLines(const QStringList& lines);
    QStringList lines() const;

    void clear();

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    // Sets a value, adding the section and key when missing. An existing key
    // keeps its spelling. Line breaks cannot be held by one line and are
    // removed from the value.
    void writeString(const QString& section, const QString& key, const QString& value);

    // A decimal integer value; `defaultValue` when the key is missing or its
    // value is not a number.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    void writeInteger(const QString& section, const QString& key, int value);
    // A number other than 0 is true; written as "1" or "0".
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    void writeBool(const QString& section, const QString& key, bool value);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

    // Removes a section with all its keys.
    void eraseSection(const QString& section);
    // Removes one key.
    void deleteKey(const QString& section, const QString& key);

    // Section names in file order.
    QStringList sections() const;
    // Key names of a section in file order (empty for a missing section).
    QStringList keys(const QString& section) const;
    // The number of key lines of a section (0 for a missing one), a key the
    // file holds twice counted twice.
    qsizetype keyCount(const QString& section) const;
    // Calls `visit` with each key name and value of a section in file order,
    // without looking any key up: the way to read a large section whole. A
    // key the file holds twice may be visited twice, the one that counts
    // (the first) first.
    template <typename Visit> void forEachEntry(const QString& section, Visit&& visit) const {
        if (const Section* s = findSection(section)) {
            for (const Entry& e : s->entries)
                visit(view(e.key), view(e.value));
        }
    }

private:
    // A text of the document: where it lies in one of its two stores, the
    // text read from the file (never changed) or the texts written since
    // (appended to). Keys, values and names are such texts rather than
    // strings of their own, so a file costs little more than its text.
    struct Text {
        quint32 offset = 0; // AddedBit set: in m_added
        quint32 length = 0;
    };
    static constexpr quint32 AddedBit = 0x80000000u;
    struct Entry {
        Text key;
        Text value;
    };
    // Keys read from the file are checked for doubles when the section is
    // first used, not when the file is read: a data file holds hundreds of
    // thousands of keys in sections that a run never looks at. Until then a
    // key read twice stands twice in `entries`; the check drops the later
    // ones. Sections of more than a few keys are looked up through an index
    // of their own, the others by comparing their keys.
    struct Section {
        Text name;
        mutable std::vector<Entry> entries;
        mutable qint32 keyIndex = -1; // position in m_keyIndexes, -1 for none
        mutable bool checked = true;
        bool erased = false; // left out; its index slot stays until the next compaction
    };
    // Positions of sections or keys in an open-addressed hash table over
    // their names compared without case: each slot holds a name's hash and
    // its position + 1 (0 for an empty slot), so that a lookup compares
    // names only where the hashes agree.
    struct NameIndex {
        std::vector<quint64> table;
        qsizetype used = 0;
    };
    // Where a name stands in an index: its slot (found, or the empty one it
    // would take), its hash and its position (-1 when not found).
    struct Probe {
        size_t slot;
        quint32 hash;
        qsizetype position;
    };

    QStringView view(Text text) const;
    Text store(QStringView text);
    // Takes one line of the file into the document; `current` is the
    // position of the section being read (-1 before the first one).
    // False when an intact file could not hold the line.
    bool addLine(QStringView line, qsizetype& current);
    // Replaces the contents with the lines of `text`; false when a line was
    // left out (see setLines). `blank` tells whether all lines were blank.
    bool parse(QString text, bool* blank = nullptr);

    const Section* findSection(QStringView name) const;
    // Position of a section, appended when missing.
    qsizetype sectionPosition(QStringView name);
    // Position of a key in a section, -1 when missing.
    qsizetype findKey(const Section& s, QStringView key) const;
    void check(const Section& s) const;
    void indexKeys(const Section& s) const;
    void compactSections();

    // `nameAt` gives the name of a stored position.
    template <typename NameAt> static Probe probe(const NameIndex& index, QStringView name, NameAt nameAt);
    // Puts a position into the slot of a probe, growing the table when it is
    // half full.
    static void put(NameIndex& index, const Probe& probe, quint32 position);

    QString m_read;
    QString m_added;
    std::vector<Section> m_sections;
    NameIndex m_sectionIndex;
    mutable std::vector<NameIndex> m_keyIndexes;
    qsizetype m_erased = 0;
};
