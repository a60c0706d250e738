#include "engine/text/inidocument.h"

#include "engine/text/textcodec.h"

#include <QFileInfo>

namespace {

QString fold(const QString& name) {
    return name.toCaseFolded();
}

// A value is one line of the file: line breaks would end it early and turn
// the rest into lines of their own.
QString oneLine(const QString& value) {
    if (!value.contains(u'\r') && !value.contains(u'\n'))
        return value;
    QString out = value;
    out.remove(u'\r');
    out.remove(u'\n');
    return out;
}

} // namespace

bool IniDocument::load(const QString& path, QString* error) {
    clear();
    if (!QFileInfo::exists(path))
        return true;
    QStringList fileLines;
    if (!readTextFile(path, &fileLines, error))
        return false;
    setLines(fileLines);
    return true;
}

bool IniDocument::save(const QString& path, QString* error, const QString& tempName) const {
    return writeTextFile(path, lines(), error, tempName);
}

void IniDocument::setLines(const QStringList& fileLines) {
    clear();
    qsizetype current = -1;
    for (const QString& line : fileLines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            current = sectionPosition(trimmed.mid(1, trimmed.size() - 2).trimmed());
            continue;
        }
        if (current < 0)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString folded = fold(key);
        Section& s = m_sections[current];
        if (s.index.contains(folded))
            continue;
        s.index.insert(folded, s.entries.size());
        s.entries.append({key, line.mid(eq + 1)});
    }
}

QStringList IniDocument::lines() const {
    QStringList out;
    for (const Section& s : m_sections) {
        out.append(u'[' + s.name + u']');
        for (const Entry& e : s.entries)
            out.append(e.key + u'=' + e.value);
    }
    return out;
}

void IniDocument::clear() {
    m_sections.clear();
    m_sectionIndex.clear();
}

QString IniDocument::readString(const QString& section, const QString& key,
                                const QString& defaultValue) const {
    const Section* s = findSection(section);
    const Entry* e = s ? findEntry(*s, key) : nullptr;
    return e ? e->value : defaultValue;
}

void IniDocument::writeString(const QString& section, const QString& key, const QString& value) {
    Section& s = m_sections[sectionPosition(section)];
    const QString folded = fold(key);
    const auto it = s.index.constFind(folded);
    if (it != s.index.constEnd()) {
        s.entries[*it].value = oneLine(value);
        return;
    }
    s.index.insert(folded, s.entries.size());
    s.entries.append({key, oneLine(value)});
}

int IniDocument::readInteger(const QString& section, const QString& key, int defaultValue) const {
    const Section* s = findSection(section);
    const Entry* e = s ? findEntry(*s, key) : nullptr;
    if (!e)
        return defaultValue;
    bool ok = false;
    const int value = e->value.toInt(&ok);
    return ok ? value : defaultValue;
}

void IniDocument::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

bool IniDocument::readBool(const QString& section, const QString& key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniDocument::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniDocument::sectionExists(const QString& section) const {
    return findSection(section) != nullptr;
}

bool IniDocument::valueExists(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    return s && findEntry(*s, key);
}

void IniDocument::eraseSection(const QString& section) {
    const auto it = m_sectionIndex.constFind(fold(section));
    if (it == m_sectionIndex.constEnd())
        return;
    m_sections.removeAt(*it);
    reindexSections();
}

void IniDocument::deleteKey(const QString& section, const QString& key) {
    const auto it = m_sectionIndex.constFind(fold(section));
    if (it == m_sectionIndex.constEnd())
        return;
    Section& s = m_sections[*it];
    const auto e = s.index.constFind(fold(key));
    if (e == s.index.constEnd())
        return;
    s.entries.removeAt(*e);
    reindex(s);
}

QStringList IniDocument::sections() const {
    QStringList out;
    out.reserve(m_sections.size());
    for (const Section& s : m_sections)
        out.append(s.name);
    return out;
}

QStringList IniDocument::keys(const QString& section) const {
    QStringList out;
    if (const Section* s = findSection(section)) {
        out.reserve(s->entries.size());
        for (const Entry& e : s->entries)
            out.append(e.key);
    }
    return out;
}

qsizetype IniDocument::keyCount(const QString& section) const {
    const Section* s = findSection(section);
    return s ? s->entries.size() : 0;
}

const IniDocument::Section* IniDocument::findSection(const QString& section) const {
    const auto it = m_sectionIndex.constFind(fold(section));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections.at(*it);
}

qsizetype IniDocument::sectionPosition(const QString& section) {
    const QString folded = fold(section);
    const auto it = m_sectionIndex.constFind(folded);
    if (it != m_sectionIndex.constEnd())
        return *it;
    m_sectionIndex.insert(folded, m_sections.size());
    m_sections.append(Section{section, {}, {}});
    return m_sections.size() - 1;
}

const IniDocument::Entry* IniDocument::findEntry(const Section& s, const QString& key) {
    const auto it = s.index.constFind(fold(key));
    return it == s.index.constEnd() ? nullptr : &s.entries.at(*it);
}

void IniDocument::reindex(Section& s) {
    s.index.clear();
    for (qsizetype i = 0; i < s.entries.size(); ++i)
        s.index.insert(fold(s.entries.at(i).key), i);
}

void IniDocument::reindexSections() {
    m_sectionIndex.clear();
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.insert(fold(m_sections.at(i).name), i);
}
