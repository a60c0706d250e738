/*
 * Holds an INI file as the text read from disk plus an append-only text of later writes, with
 * section names, keys and values kept as offset and length pairs into one of the two. parse splits
 * the text into lines, and addLine files each key under its section. Repeated keys are dropped
 * lazily by check, which keeps the first and, for a section of more than eight keys, builds a hash
 * index. Section names and keys match case-insensitively through one open-addressing scheme, where
 * probe finds a slot and put fills it, shared by the section index and the per-section key
 * indexes. save and lines write the sections that are not erased back out.
 */
#include "engine/text/inidocument.h"

#include "engine/text/textcodec.h"

#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <bit>

namespace {

// Sections of up to this many keys are searched key by key; larger ones
// get an index.
constexpr qsizetype SmallSection = 8;

bool isAscii(QStringView name) {
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
}

char16_t upperAscii(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

// The form names are compared in: case-folded, then with ASCII letters in
// upper case. Names of ASCII only (nearly all) are compared and hashed
// without making this form.
QString fold(QStringView name) {
    // Only names with non-ASCII units are case-folded. The loop then raises ASCII letters, so an
    // ASCII name reaches the same form without folding.
    QString folded = isAscii(name) ? name.toString() : name.toString().toCaseFolded();
    for (QChar& c : folded)
        c = QChar(upperAscii(c.unicode()));
    return folded;
}

bool sameName(QStringView a, QStringView b) {
    // Two ASCII names match when their lengths agree and each unit matches in upper case. Any
    // other pair is compared in folded form, whose length can differ from the original's.
    if (isAscii(a) && isAscii(b)) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (upperAscii(a[i].unicode()) != upperAscii(b[i].unicode()))
                return false;
        }
        return true;
    }
    return fold(a) == fold(b);
}

quint32 nameHash(QStringView name) {
    // This is 64-bit FNV-1a over the units with ASCII in upper case, its halves xored into the 32
    // bits the index keeps. Names that sameName matches go through the same form and hash alike.
    auto hashOf = [](QStringView folded) {
        quint64 h = 14695981039346656037ull;
        for (const QChar c : folded) {
            h ^= upperAscii(c.unicode());
            h *= 1099511628211ull;
        }
        return quint32(h ^ (h >> 32));
    };
    return isAscii(name) ? hashOf(name) : hashOf(fold(name));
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

// ---- the index ----------------------------------------------------------------

template <typename NameAt>
IniDocument::Probe IniDocument::probe(const NameIndex& index, QStringView name, NameAt nameAt) {
    // Each slot holds the name's hash in its high 32 bits and its position plus one in the low 32,
    // so zero marks an empty slot.
    const quint32 hash = nameHash(name);
    // An empty table finds nothing, and put then grows it before placing the name.
    if (index.table.empty())
        return {0, hash, -1};
    const size_t mask = index.table.size() - 1;
    // Linear probing ends at the name or at an empty slot. put keeps every table at most half
    // full, so an empty slot exists.
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const quint64 held = index.table[slot];
        if (held == 0)
            return {slot, hash, -1};
        // Names are compared only where the hashes agree.
        if (quint32(held >> 32) == hash && sameName(nameAt(quint32(held) - 1), name))
            return {slot, hash, qsizetype(quint32(held)) - 1};
    }
}

void IniDocument::put(NameIndex& index, const Probe& probe, quint32 position) {
    // The probe must come from this same index with no put in between, since its slot is filled as
    // found.
    const quint64 held = quint64(probe.hash) << 32 | (position + 1);
    // A name already present keeps its slot and only its position changes, so used does not count
    // it twice.
    if (probe.position >= 0) {
        index.table[probe.slot] = held;
        return;
    }
    ++index.used;
    // For example, in a table of 16 the eighth new name fits (16 <= 16), and the ninth (18 > 16)
    // grows the table to 32.
    if (2 * index.used <= qsizetype(index.table.size())) {
        index.table[probe.slot] = held;
        return;
    }
    // Half full: twice the room, every entry placed again by its hash.
    std::vector<quint64> old = std::move(index.table);
    index.table.assign(std::max<size_t>(16, old.size() * 2), 0);
    // The new entry is placed along with the old ones, since its probed slot means nothing in the
    // larger table.
    old.push_back(held);
    const size_t mask = index.table.size() - 1;
    for (const quint64 entry : old) {
        if (entry == 0)
            continue;
        size_t slot = size_t(entry >> 32) & mask;
        while (index.table[slot] != 0)
            slot = (slot + 1) & mask;
        index.table[slot] = entry;
    }
}

// ---- texts --------------------------------------------------------------------

QStringView IniDocument::view(Text text) const {
    // AddedBit in the offset separates texts written since loading, kept in m_added, from those
    // read into m_read. Offsets stay valid as m_added grows, where pointers would not.
    if (text.offset & AddedBit)
        return QStringView(m_added).mid(text.offset & ~AddedBit, text.length);
    return QStringView(m_read).mid(text.offset, text.length);
}

IniDocument::Text IniDocument::store(QStringView text) {
    // m_added only grows, so a replaced value's old text stays until clear.
    const Text stored{quint32(m_added.size()) | AddedBit, quint32(text.size())};
    m_added.append(text);
    return stored;
}

// ---- reading and writing files -------------------------------------------------

bool IniDocument::load(const QString& path, QString* error, IniContent* content) {
    clear();
    if (content)
        *content = IniContent::Intact;
    // A missing file gives an empty document and no error.
    if (!QFileInfo::exists(path))
        return true;
    QString text;
    bool damaged = false;
    if (!readTextFile(path, &text, error, nullptr, &damaged))
        return false;
    // Offsets into the read text must stay below AddedBit, or they would read as offsets into
    // m_added.
    if (text.size() >= qsizetype(AddedBit)) {
        if (error)
            *error = path + QStringLiteral(": ファイルが大きすぎます。");
        return false;
    }
    bool blank = true;
    const bool intact = parse(std::move(text), &blank);
    if (content) {
        // A text that is not all blank but yields no section counts as unreadable. Otherwise,
        // damage found in reading or a dropped line marks it damaged.
        if (m_sections.empty() && !blank)
            *content = IniContent::Unreadable;
        else if (damaged || !intact)
            *content = IniContent::Damaged;
    }
    return true;
}

bool IniDocument::parse(QString text, bool* blank) {
    clear();
    // The text is kept, because every key, value and read section name refers into it by offset.
    m_read = std::move(text);
    const QChar* units = m_read.constData();
    const qsizetype n = m_read.size();
    // The lines that may open a section, each with the number of lines
    // before it: room for every section, so the list never moves, and for
    // the keys of each, so that a section of millions of keys is not
    // copied over and over as it grows.
    struct Header {
        qsizetype start;
        qsizetype linesBefore;
    };
    std::vector<Header> headers;
    qsizetype lines = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i].unicode();
        // Line breaks are counted as the second loop splits them: \n, and \r not followed by \n,
        // so \r\n counts once.
        if (c == u'[' && (i == 0 || units[i - 1] == u'\n' || units[i - 1] == u'\r'))
            headers.push_back({i, lines});
        else if (c == u'\n' || (c == u'\r' && (i + 1 == n || units[i + 1] != u'\n')))
            ++lines;
    }
    m_sections.reserve(headers.size());
    // The table is sized so an entry per counted header leaves it at most half full. For example,
    // 10 headers give max(16, 22), rounded up to 32.
    m_sectionIndex.table.assign(std::bit_ceil(std::max<size_t>(16, 2 * headers.size() + 2)), 0);

    bool intact = true;
    qsizetype current = -1;
    qsizetype start = 0;
    size_t header = 0;
    auto take = [&](qsizetype end) {
        const QStringView line(units + start, end - start);
        // blank stays true only while every line is whitespace.
        if (blank && *blank && !line.trimmed().isEmpty())
            *blank = false;
        if (!addLine(line, current))
            intact = false;
        if (header < headers.size() && headers[header].start == start) {
            // The lines up to the next such line are at most this section's keys.
            const qsizetype next = header + 1 < headers.size() ? headers[header + 1].linesBefore : lines + 1;
            const Section* s = current >= 0 ? &m_sections[size_t(current)] : nullptr;
            // Only a section met for the first time is reserved, as a repeated header adds to the
            // entries it already has.
            if (s && s->entries.empty())
                s->entries.reserve(size_t(next - headers[header].linesBefore - 1));
            ++header;
        }
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = units[i];
        if (c != u'\r' && c != u'\n')
            continue;
        take(i);
        // \r\n ends one line, not two.
        if (c == u'\r' && i + 1 < n && units[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A last line with no break after it is still taken, but an empty one is not.
    if (start < n)
        take(n);
    return intact;
}

bool IniDocument::save(const QString& path, QString* error, const QString& tempName) const {
    // The bytes of encodeLines(lines()), built without the list of lines.
    qsizetype units = 1;
    // The count is exact in UTF-16 units: one for the byte-order mark, four per section for its
    // brackets and line break, three per entry for its '=' and line break.
    for (const Section& s : m_sections) {
        if (s.erased)
            continue;
        // check drops keys read twice first, so both the count and the output cover only kept
        // entries.
        check(s);
        units += s.name.length + 4;
        for (const Entry& e : s.entries)
            units += e.key.length + e.value.length + 3;
    }
    QByteArray bytes;
    bytes.reserve(units * 2);
    auto append = [&bytes](QStringView text) {
        // The output is UTF-16 little-endian after the byte-order mark: raw units on a
        // little-endian host, and otherwise each unit's low byte first.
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
        if (s.erased)
            continue;
        append(u"[");
        append(view(s.name));
        append(u"]\r\n");
        for (const Entry& e : s.entries) {
            append(view(e.key));
            append(u"=");
            append(view(e.value));
            append(u"\r\n");
        }
    }
    return writeFileAtomic(path, bytes, error, tempName);
}

bool IniDocument::setLines(const QStringList& fileLines) {
    // The lines are joined by \n and parsed as the whole new document. The result tells whether
    // every line was kept.
    return parse(fileLines.join(u'\n'));
}

bool IniDocument::addLine(QStringView line, qsizetype& current) {
    // A line an intact file cannot hold (a control character other than the
    // tab, a replacement character) costs only itself.
    if (!std::none_of(line.cbegin(), line.cend(), [](QChar c) {
            // A line holding such a unit is dropped and makes the result false, which load reports
            // as damage.
            const char16_t unit = c.unicode();
            return (unit < 0x20 && unit != u'\t') || unit == 0x7F || unit == QChar::ReplacementCharacter;
        }))
        return false;
    const QStringView trimmed = line.trimmed();
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
        // A header naming a live section returns that section, so its keys join the existing list.
        current = sectionPosition(trimmed.mid(1, trimmed.size() - 2).trimmed());
        return true;
    }
    const qsizetype eq = line.indexOf(u'=');
    // Lines with no '=', such as blank ones, are skipped and still count as intact.
    if (eq < 0)
        return true;
    if (current < 0)
        return false; // a key outside every section
    // Lines come from m_read, so their texts are where they lie in it.
    auto inRead = [this](QStringView part) {
        return Text{quint32(part.data() - m_read.constData()), quint32(part.size())};
    };
    const Section& s = m_sections[size_t(current)];
    // The key is trimmed, while the value is everything after the first '=', spaces included. So
    // "a = b=c" gives key "a" and value " b=c".
    s.entries.push_back({inRead(line.left(eq).trimmed()), inRead(line.mid(eq + 1))});
    // Repeated keys are not looked for here. check drops them before the next lookup or output.
    s.checked = false;
    return true;
}

QStringList IniDocument::lines() const {
    QStringList out;
    for (const Section& s : m_sections) {
        if (s.erased)
            continue;
        check(s);
        out.append(u'[' + view(s.name).toString() + u']');
        for (const Entry& e : s.entries)
            out.append(view(e.key).toString() + u'=' + view(e.value).toString());
    }
    return out;
}

void IniDocument::clear() {
    m_read.clear();
    m_added.clear();
    m_sections.clear();
    // The section index becomes empty, and its first put grows it.
    m_sectionIndex = NameIndex{};
    m_keyIndexes.clear();
    m_erased = 0;
}

// ---- values -------------------------------------------------------------------

QString IniDocument::readString(const QString& section, const QString& key,
                                const QString& defaultValue) const {
    const Section* s = findSection(section);
    const qsizetype at = s ? findKey(*s, key) : -1;
    return at < 0 ? defaultValue : view(s->entries[size_t(at)].value).toString();
}

void IniDocument::writeString(const QString& section, const QString& key, const QString& value) {
    const QString line = oneLine(value);
    Section& s = m_sections[size_t(sectionPosition(section))];
    const qsizetype at = findKey(s, key);
    if (at >= 0) {
        // An unchanged value stores nothing, which keeps m_added from growing.
        Entry& e = s.entries[size_t(at)];
        if (view(e.value) != line)
            e.value = store(line);
        return;
    }
    // A new key, kept as given, and its value both go into m_added.
    s.entries.push_back({store(key), store(line)});
    if (s.keyIndex >= 0) {
        NameIndex& index = m_keyIndexes[size_t(s.keyIndex)];
        // findKey has just missed, so the probe yields the free slot for the new position.
        put(index, probe(index, key, [this, &s](quint32 p) { return view(s.entries[p].key); }),
            quint32(s.entries.size() - 1));
    } else if (qsizetype(s.entries.size()) > SmallSection) {
        // The ninth key builds the index.
        indexKeys(s);
    }
}

int IniDocument::readInteger(const QString& section, const QString& key, int defaultValue) const {
    const Section* s = findSection(section);
    const qsizetype at = s ? findKey(*s, key) : -1;
    if (at < 0)
        return defaultValue;
    bool ok = false;
    // A value that is not a base-10 integer, such as an empty one, gives the default.
    const int value = view(s->entries[size_t(at)].value).toInt(&ok);
    return ok ? value : defaultValue;
}

void IniDocument::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

bool IniDocument::readBool(const QString& section, const QString& key, bool defaultValue) const {
    // Any nonzero integer is true, and a value that is not a number gives the default.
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
    return s && findKey(*s, key) >= 0;
}

void IniDocument::eraseSection(const QString& section) {
    // findSection returns a const pointer, but the document itself is not const here.
    Section* s = const_cast<Section*>(findSection(section));
    if (!s)
        return;
    s->erased = true;
    // Swapping with an empty vector frees the entries' memory, which clear would keep.
    std::vector<Entry>().swap(s->entries);
    // The emptied slot in m_keyIndexes stays, so other sections' keyIndex values remain valid.
    if (s->keyIndex >= 0)
        m_keyIndexes[size_t(s->keyIndex)] = NameIndex{};
    s->keyIndex = -1;
    // Erased sections keep their place until they are the larger part.
    if (++m_erased > 64 && 2 * m_erased > qsizetype(m_sections.size()))
        compactSections();
}

void IniDocument::deleteKey(const QString& section, const QString& key) {
    Section* s = const_cast<Section*>(findSection(section));
    const qsizetype at = s ? findKey(*s, key) : -1;
    if (at < 0)
        return;
    // Later entries move down one place, so an index built on positions is rebuilt.
    s->entries.erase(s->entries.begin() + at);
    if (s->keyIndex >= 0) {
        m_keyIndexes[size_t(s->keyIndex)] = NameIndex{};
        indexKeys(*s);
    }
}

QStringList IniDocument::sections() const {
    QStringList out;
    out.reserve(qsizetype(m_sections.size()) - m_erased);
    for (const Section& s : m_sections) {
        if (!s.erased)
            out.append(view(s.name).toString());
    }
    return out;
}

qsizetype IniDocument::keyCount(const QString& section) const {
    const Section* s = findSection(section);
    return s ? qsizetype(s->entries.size()) : 0;
}

QStringList IniDocument::keys(const QString& section) const {
    QStringList out;
    if (const Section* s = findSection(section)) {
        check(*s);
        out.reserve(qsizetype(s->entries.size()));
        for (const Entry& e : s->entries)
            out.append(view(e.key).toString());
    }
    return out;
}

// ---- lookups ------------------------------------------------------------------

const IniDocument::Section* IniDocument::findSection(QStringView name) const {
    const qsizetype at =
        probe(m_sectionIndex, name, [this](quint32 p) { return view(m_sections[p].name); }).position;
    // An erased section stays in the index until its name is reused or sections are compacted, so
    // it is filtered out here.
    if (at < 0 || m_sections[size_t(at)].erased)
        return nullptr;
    return &m_sections[size_t(at)];
}

qsizetype IniDocument::sectionPosition(QStringView name) {
    const Probe found = probe(m_sectionIndex, name, [this](quint32 p) { return view(m_sections[p].name); });
    if (found.position >= 0 && !m_sections[size_t(found.position)].erased)
        return found.position;
    // A new section, or one of the name of an erased one: at the end, taking
    // the erased one's slot. The name of a section read from the file is
    // where it lies in the text.
    const bool inRead = name.data() >= m_read.constData() && name.data() < m_read.constData() + m_read.size();
    Section added;
    added.name = inRead ? Text{quint32(name.data() - m_read.constData()), quint32(name.size())} : store(name);
    // Pushing may move m_sections, so pointers to sections taken before this call are no longer
    // valid.
    m_sections.push_back(std::move(added));
    // found was probed before the push and the index is unchanged since then, as put requires.
    put(m_sectionIndex, found, quint32(m_sections.size() - 1));
    return qsizetype(m_sections.size()) - 1;
}

qsizetype IniDocument::findKey(const Section& s, QStringView key) const {
    // check runs first, so repeated keys are gone and a section of more than eight keys has its
    // index.
    check(s);
    if (s.keyIndex < 0) {
        for (size_t i = 0; i < s.entries.size(); ++i) {
            if (sameName(view(s.entries[i].key), key))
                return qsizetype(i);
        }
        return -1;
    }
    return probe(m_keyIndexes[size_t(s.keyIndex)], key,
                 [this, &s](quint32 p) { return view(s.entries[p].key); })
        .position;
}

// Drops the later of keys read twice and indexes a large section.
void IniDocument::check(const Section& s) const {
    // checked stays true until addLine adds to the section, so the work runs once for each batch
    // of reads.
    if (s.checked)
        return;
    s.checked = true;
    if (qsizetype(s.entries.size()) > SmallSection) {
        indexKeys(s);
        return;
    }
    // Each key is compared with all kept before it, and the first stays: keys A, b, a keep A and
    // b.
    size_t kept = 0;
    for (size_t i = 0; i < s.entries.size(); ++i) {
        const QStringView key = view(s.entries[i].key);
        const bool twice = std::any_of(s.entries.begin(), s.entries.begin() + qsizetype(kept),
                                       [&](const Entry& e) { return sameName(view(e.key), key); });
        if (!twice)
            s.entries[kept++] = s.entries[i];
    }
    s.entries.resize(kept);
}

// Builds the key index of a section, dropping the later of keys read twice.
void IniDocument::indexKeys(const Section& s) const {
    // A section keeps its slot in m_keyIndexes once it has one, and a rebuild reuses that slot.
    if (s.keyIndex < 0) {
        s.keyIndex = qint32(m_keyIndexes.size());
        m_keyIndexes.emplace_back();
    }
    NameIndex& index = m_keyIndexes[size_t(s.keyIndex)];
    index = NameIndex{};
    // For example, 9 entries give max(16, 20), rounded up to 32, so no put here needs to grow the
    // table.
    index.table.assign(std::bit_ceil(std::max<size_t>(16, s.entries.size() * 2 + 2)), 0);
    auto nameAt = [this, &s](quint32 p) { return view(s.entries[p].key); };
    size_t kept = 0;
    for (size_t i = 0; i < s.entries.size(); ++i) {
        const Probe found = probe(index, view(s.entries[i].key), nameAt);
        if (found.position >= 0)
            continue; // read twice: the first one stays
        // Entries are packed down as they are indexed. kept never passes i, and probe reads only
        // positions below kept, which already hold their final entries.
        s.entries[kept] = s.entries[i];
        put(index, found, quint32(kept));
        ++kept;
    }
    s.entries.resize(kept);
}

void IniDocument::compactSections() {
    std::vector<Section> kept;
    kept.reserve(m_sections.size() - size_t(m_erased));
    for (Section& s : m_sections) {
        if (!s.erased)
            kept.push_back(std::move(s));
    }
    m_sections = std::move(kept);
    m_erased = 0;
    // Positions have changed, so the section index is built again from empty. keyIndex values
    // still hold, as m_keyIndexes is not compacted.
    m_sectionIndex = NameIndex{};
    for (size_t p = 0; p < m_sections.size(); ++p)
        put(m_sectionIndex,
            probe(m_sectionIndex, view(m_sections[p].name),
                  [this](quint32 q) { return view(m_sections[q].name); }),
            quint32(p));
}
