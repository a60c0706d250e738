#include "engine/text/inidocument.h"

#include "engine/text/textcodec.h"

#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>

namespace {

// The form names are compared in: case-folded, then with ASCII letters in
// upper case. Names of ASCII letters and digits (most keys) are then their
// own upper case, and one without lower-case letters ("R12C") needs no copy.
QString fold(const QString& name) {
    const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    QString folded = ascii ? name : name.toCaseFolded();
    const auto lower = [](QChar c) { return c >= u'a' && c <= u'z'; };
    if (std::any_of(folded.cbegin(), folded.cend(), lower)) {
        for (QChar& c : folded) {
            if (lower(c))
                c = QChar(c.unicode() - u'a' + u'A');
        }
    }
    return folded;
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

bool IniDocument::load(const QString& path, QString* error, IniContent* content) {
    clear();
    if (content)
        *content = IniContent::Intact;
    if (!QFileInfo::exists(path))
        return true;
    QString text;
    bool damaged = false;
    if (!readTextFile(path, &text, error, nullptr, &damaged))
        return false;
    // The lines are taken straight from the text: no list of lines between.
    bool intact = true;
    bool blank = true;
    qsizetype current = -1;
    qsizetype start = 0;
    const qsizetype n = text.size();
    const QChar* units = text.constData();
    auto take = [&](QStringView line) {
        if (!line.trimmed().isEmpty())
            blank = false;
        if (!addLine(line, current))
            intact = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = units[i];
        if (c != u'\r' && c != u'\n')
            continue;
        take(QStringView(units + start, i - start));
        if (c == u'\r' && i + 1 < n && units[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        take(QStringView(units + start, n - start));
    if (content) {
        if (m_sections.isEmpty() && !blank)
            *content = IniContent::Unreadable;
        else if (damaged || !intact)
            *content = IniContent::Damaged;
    }
    return true;
}

bool IniDocument::save(const QString& path, QString* error, const QString& tempName) const {
    // The bytes of encodeLines(lines()), built without the list of lines.
    qsizetype units = 1;
    for (const Section& s : m_sections) {
        ensureIndexed(s);
        units += s.name.size() + 4;
        for (const Entry& e : s.entries)
            units += e.key.size() + e.value.size() + 3;
    }
    QByteArray bytes;
    bytes.reserve(units * 2);
    auto append = [&bytes](QStringView text) {
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        } else {
            for (const QChar c : text) {
                bytes.append(char(c.unicode() & 0xFF));
                bytes.append(char(c.unicode() >> 8));
            }
        }
    };
    append(u"\uFEFF");
    for (const Section& s : m_sections) {
        append(u"[");
        append(s.name);
        append(u"]\r\n");
        for (const Entry& e : s.entries) {
            append(e.key);
            append(u"=");
            append(e.value);
            append(u"\r\n");
        }
    }
    return writeFileAtomic(path, bytes, error, tempName);
}

bool IniDocument::setLines(const QStringList& fileLines) {
    clear();
    bool intact = true;
    qsizetype current = -1;
    for (const QString& line : fileLines) {
        if (!addLine(line, current))
            intact = false;
    }
    return intact;
}

bool IniDocument::addLine(QStringView line, qsizetype& current) {
    // A line an intact file cannot hold (a control character other than the
    // tab, a replacement character) costs only itself.
    if (!std::none_of(line.cbegin(), line.cend(), [](QChar c) {
            const char16_t unit = c.unicode();
            return (unit < 0x20 && unit != u'\t') || unit == 0x7F || unit == QChar::ReplacementCharacter;
        }))
        return false;
    const QStringView trimmed = line.trimmed();
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
        current = sectionPosition(trimmed.mid(1, trimmed.size() - 2).trimmed().toString());
        return true;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return true;
    if (current < 0)
        return false; // a key outside every section
    Section& s = m_sections[current];
    s.entries.append({line.left(eq).trimmed().toString(), line.mid(eq + 1).toString()});
    s.indexed = false;
    return true;
}

QStringList IniDocument::lines() const {
    QStringList out;
    for (const Section& s : m_sections) {
        ensureIndexed(s);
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
    ensureIndexed(s);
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
    ensureIndexed(s);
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
        ensureIndexed(*s);
        out.reserve(s->entries.size());
        for (const Entry& e : s->entries)
            out.append(e.key);
    }
    return out;
}

qsizetype IniDocument::keyCount(const QString& section) const {
    const Section* s = findSection(section);
    if (!s)
        return 0;
    ensureIndexed(*s);
    return s->entries.size();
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
    ensureIndexed(s);
    const auto it = s.index.constFind(fold(key));
    return it == s.index.constEnd() ? nullptr : &s.entries.at(*it);
}

void IniDocument::ensureIndexed(const Section& s) {
    if (s.indexed)
        return;
    s.indexed = true;
    s.index.clear();
    s.index.reserve(s.entries.size());
    qsizetype kept = 0;
    for (qsizetype i = 0; i < s.entries.size(); ++i) {
        const qsizetype before = s.index.size();
        qsizetype& position = s.index[fold(s.entries.at(i).key)];
        if (s.index.size() == before)
            continue; // a key read twice: the first one stays
        position = kept;
        if (kept != i)
            s.entries[kept] = std::move(s.entries[i]);
        ++kept;
    }
    s.entries.resize(kept);
}

void IniDocument::reindex(const Section& s) {
    s.index.clear();
    for (qsizetype i = 0; i < s.entries.size(); ++i)
        s.index.insert(fold(s.entries.at(i).key), i);
}

void IniDocument::reindexSections() {
    m_sectionIndex.clear();
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.insert(fold(m_sections.at(i).name), i);
}
