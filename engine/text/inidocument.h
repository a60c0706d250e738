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

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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
    // The number of keys of a section (0 for a missing section).
    qsizetype keyCount(const QString& section) const;

private:
    // Takes one line of the file into the document; `current` is the
    // position of the section being read (-1 before the first one).
    // Adds one line of a file; false when an intact file could not hold it.
    bool addLine(QStringView line, qsizetype& current);

    struct Entry {
        QString key;
        QString value;
    };
    // A section's keys are indexed when the section is first used, not
    // when the file is read: a data file holds hundreds of thousands of keys
    // in sections that a run never looks at. Until then a key read twice
    // stands twice in `entries`; indexing drops the later ones.
    struct Section {
        QString name;
        mutable QList<Entry> entries;
        mutable QHash<QString, qsizetype> index; // folded key -> position in entries
        mutable bool indexed = true;
    };

    const Section* findSection(const QString& section) const;
    // Position of a section, appended when missing.
    qsizetype sectionPosition(const QString& section);
    static const Entry* findEntry(const Section& s, const QString& key);
    static void ensureIndexed(const Section& s);
    static void reindex(const Section& s);
    void reindexSections();

    QList<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // folded name -> position in m_sections
};
