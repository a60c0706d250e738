#include "settings/settingsfile.h"

#include "engine/text/appdirs.h"
#include "engine/text/inidocument.h"

#include <QFileInfo>

#include <algorithm>
#include <initializer_list>

namespace {

const QString VersionSection = QStringLiteral("Version");
const QString VersionKey = QStringLiteral("No");
const QString WindowSection = QStringLiteral("Window");
const QString FolderSection = QStringLiteral("Folder");
const QString ToolSection = QStringLiteral("Tool");
const QString MaskSection = QStringLiteral("Mask");
const QString PageSection = QStringLiteral("PageR");

constexpr int WindowCoordinateLimit = 1 << 20;
// Column widths and splitter positions beyond any screen; keeps the
// arithmetic on them (the width column 0 gives to column 2) in range.
constexpr int ColumnWidthLimit = 1 << 16;
// What column 0 of the work list gives to column 2 when it is written wider than 55.
constexpr int LagColumnWidth = 21;

const QString AllFilesFilter = QStringLiteral("全てのファイル(*.*)|*.*");

QString numbered(const QString& prefix, qsizetype i) {
    return prefix + QString::number(i);
}

// ---- Format migration ----------------------------------------------------

// One value of a converted column group: a fixed width, or an old key's
// width with its default.
struct OldColumn {
    const char* key; // nullptr: the fixed value
    int value;
};

struct ColumnGroup {
    const char* prefix; // new keys: prefix + first, prefix + first + 1, ...
    int first;
    std::initializer_list<OldColumn> values;
    std::initializer_list<const char*> deleted;
};

constexpr OldColumn fixed(int value) {
    return {nullptr, value};
}

void convertOldKeys(IniDocument& doc) {
    static const ColumnGroup groups[] = {
        {"WorkClm",
         1,
         {fixed(16),
          {"WorkClm1", 250},
          {"WorkClm2", 70},
          {"WorkClm3", 0},
          {"WorkClm4", 127},
          {"WorkClm5", 0},
          {"WorkClm6", 38},
          fixed(15),
          {"WorkClm7", 149}},
         {}},
        {"MacClm", 0, {{"MacClm1", 150}, {"MacClm2", 120}, {"MacClm3", 80}}, {"MacClm3"}},
        {"RepClm", 0, {{"RepClm1", 150}, {"RepClm2", 200}, {"RepClm3", 200}, {"RepClm4", 0}}, {"RepClm4"}},
        {"FilClm", 0, {{"FilClm1", 150}, {"FilClm2", 250}, {"FilClm3", 0}}, {"FilClm3"}},
        {"RegClm", 0, {{"RegClm1", 150}, {"RegClm2", 250}, {"RegClm3", 0}}, {"RegClm3"}},
        {"DTATClm",
         0,
         {fixed(35),
          fixed(16),
          {"DTATClm1", 110},
          {"DTATClm2", 72},
          {"DTATClm3", 60},
          {"DTATClm4", 72},
          {"DTATClm5", 60},
          {"DTATClm6", 72},
          {"DTATClm7", 60},
          {"DTATClm8", 40},
          {"DTATClm9", 110}},
         {}},
        {"ExeClm",
         0,
         {fixed(35),
          fixed(16),
          {"ExeClm1", 208},
          {"ExeClm2", 0},
          {"ExeClm3", 127},
          {"ExeClm4", 0},
          {"ExeClm5", 38},
          {"ExeClm6", 150},
          {"ExeClm7", 120}},
         {}},
        {"SetMacClm",
         0,
         {fixed(50),
          fixed(0),
          {"SetMacClm11", 120},
          {"SetMacClm12", 0},
          {"SetMacClm13", 80},
          {"SetMacClm14", 47},
          {"SetMacClm15", 200}},
         {"SetMacClm11", "SetMacClm12", "SetMacClm13", "SetMacClm14", "SetMacClm15"}},
        {"SetMacClmAZ",
         0,
         {fixed(48), {"SetMacClm21", 80}, {"SetMacClm22", 200}, fixed(0), {"SetMacClm23", 120}},
         {"SetMacClm21", "SetMacClm22", "SetMacClm23"}},
        {"SetFilClm",
         0,
         {fixed(50),
          fixed(0),
          {"SetFilClm11", 120},
          {"SetFilClm12", 0},
          {"SetFilClm13", 120},
          {"SetFilClm14", 200}},
         {"SetFilClm11", "SetFilClm12", "SetFilClm13", "SetFilClm14"}},
        {"SetPlgClmM",
         0,
         {fixed(21), {"SetPlgClm11", 120}, {"SetPlgClm12", 150}, {"SetPlgClm13", 150}},
         {"SetPlgClm11", "SetPlgClm12", "SetPlgClm13"}},
        {"SetPlgClmF",
         0,
         {fixed(21), {"SetPlgClm21", 120}, {"SetPlgClm22", 150}, {"SetPlgClm23", 150}},
         {"SetPlgClm21", "SetPlgClm22", "SetPlgClm23"}},
        {"SetPlgClmA",
         0,
         {fixed(21), {"SetPlgClm31", 120}, {"SetPlgClm32", 150}, {"SetPlgClm33", 150}},
         {"SetPlgClm31", "SetPlgClm32", "SetPlgClm33"}},
    };
    for (const ColumnGroup& g : groups) {
        // Every old value of the group is read before any new key is written.
        QList<int> widths;
        for (const OldColumn& c : g.values)
            widths.append(c.key ? doc.readInteger(WindowSection, QLatin1String(c.key), c.value) : c.value);
        const QString prefix = QLatin1String(g.prefix);
        for (qsizetype i = 0; i < widths.size(); ++i)
            doc.writeInteger(WindowSection, numbered(prefix, g.first + i), widths.at(i));
        for (const char* key : g.deleted)
            doc.deleteKey(WindowSection, QLatin1String(key));
    }
    doc.eraseSection(QStringLiteral("HiddenOption"));
    for (const char* key : {"RepUL", "RepOR", "RepLR", "RepSkip", "RepCnv", "DTATKind", "DateTimeKind",
                            "AttrKind", "AttrMerge", "AttrS", "AttrH", "AttrR", "AttrA", "ExeCopy"})
        doc.deleteKey(WindowSection, QLatin1String(key));
}

// ---- Reading helpers -----------------------------------------------------

// The number of items a count key may claim: no more than up to the highest
// numbered item key present (items numbered from `first` under any of the
// prefixes). A damaged count cannot make a reader produce millions of
// empty items; missing keys between present ones still read as defaults.
int boundedCount(const IniDocument& doc, const QString& section, const QString& countKey,
                 std::initializer_list<QString> prefixes, int first) {
    int highest = first - 1;
    for (const QString& key : doc.keys(section)) {
        for (const QString& prefix : prefixes) {
            const QStringView digits = QStringView(key).mid(std::min(prefix.size(), key.size()));
            if (digits.isEmpty() || digits.size() > 9 || !key.startsWith(prefix, Qt::CaseInsensitive) ||
                (digits.size() > 1 && digits.front() == u'0') ||
                !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
                continue;
            highest = std::max(highest, digits.toInt());
        }
    }
    return std::clamp(doc.readInteger(section, countKey, 0), 0, highest - first + 1);
}

int inRangeOr(int value, int first, int last, int fallback) {
    return value >= first && value <= last ? value : fallback;
}

QStringList readHistory(const IniDocument& doc, const QString& section, const QString& letter) {
    const int count = std::min(boundedCount(doc, section, QStringLiteral("Count") + letter, {letter}, 1),
                               int(ComboHistory::MaxItems));
    QStringList items;
    for (int i = 1; i <= count; ++i)
        items.append(UnescapeText(doc.readString(section, numbered(letter, i))));
    return items;
}

void writeHistory(IniDocument& doc, const QString& section, const QString& letter, const QStringList& items) {
    doc.writeInteger(section, QStringLiteral("Count") + letter, int(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        doc.writeString(section, numbered(letter, i + 1), EscapeText(items.at(i)));
}

// Visits the main window's Window keys in their stored order (through
// `LastPage`; `Dir` is written later).
template <class W, class Visitor> void visitWindowKeys(W& w, Visitor& v) {
    auto columns = [&v](const char* prefix, auto& widths) {
        for (std::size_t i = 0; i < widths.size(); ++i)
            v(numbered(QLatin1String(prefix), qsizetype(i)), widths[i]);
    };
    v(QStringLiteral("Top"), w.Top);
    v(QStringLiteral("Left"), w.Left);
    v(QStringLiteral("Height"), w.Height);
    v(QStringLiteral("Width"), w.Width);
    v(QStringLiteral("State"), w.State);
    v(QStringLiteral("Split"), w.Split);
    columns("WorkClm", w.WorkClm);
    v(QStringLiteral("FldExc"), w.FldExc);
    v(QStringLiteral("FileSplit"), w.FileSplit);
    columns("FileClm", w.FileClm);
    v(QStringLiteral("FileFilter"), w.FileFilter);
    v(QStringLiteral("FileAttrD"), w.FileAttrD);
    v(QStringLiteral("FileAttrS"), w.FileAttrS);
    v(QStringLiteral("FileAttrH"), w.FileAttrH);
    v(QStringLiteral("FileAttrR"), w.FileAttrR);
    v(QStringLiteral("FileAttrA"), w.FileAttrA);
    v(QStringLiteral("FileSel"), w.FileSel);
    v(QStringLiteral("MacSplit"), w.MacSplit);
    v(QStringLiteral("MacParam"), w.MacParam);
    columns("MacClm", w.MacClm);
    v(QStringLiteral("MacExpand"), w.MacExpand);
    columns("RepClm", w.RepClm);
    v(QStringLiteral("FilSplit"), w.FilSplit);
    v(QStringLiteral("FilParam"), w.FilParam);
    v(QStringLiteral("FilMulti"), w.FilMulti);
    columns("FilClm", w.FilClm);
    v(QStringLiteral("FilExpand"), w.FilExpand);
    v(QStringLiteral("RegSplit"), w.RegSplit);
    v(QStringLiteral("RegParam"), w.RegParam);
    columns("RegClm", w.RegClm);
    v(QStringLiteral("RegExpand"), w.RegExpand);
    v(QStringLiteral("ScrSplit"), w.ScrSplit);
    v(QStringLiteral("MltSplit"), w.MltSplit);
    v(QStringLiteral("MltStep"), w.MltStep);
    columns("MltClm", w.MltClm);
    columns("DTATClm", w.DTATClm);
    columns("ExeClm", w.ExeClm);
    v(QStringLiteral("ExeCopyCSel"), w.ExeCopyCSel);
    v(QStringLiteral("ExeCopyCPath"), w.ExeCopyCPath);
    v(QStringLiteral("ExeCopyPath"), w.ExeCopyPath);
    v(QStringLiteral("ExeArcSort"), w.ExeArcSort);
    v(QStringLiteral("LastPage"), w.LastPage);
}

// Reads each key with the model's current value as its default.
struct WindowReader {
    const IniDocument& doc;
    void operator()(const QString& key, int& value) { value = doc.readInteger(WindowSection, key, value); }
    void operator()(const QString& key, bool& value) { value = doc.readBool(WindowSection, key, value); }
    void operator()(const QString& key, QString& value) { value = doc.readString(WindowSection, key, value); }
    void operator()(const QString& key, FilterOptions& value) {
        value = FilterOptionsFromLetters(doc.readString(WindowSection, key, FilterOptionLetters(value)));
    }
    void operator()(const QString& key, RegularPageParam& value) {
        value = RegularPageParam::fromText(doc.readString(WindowSection, key, value.toText()));
    }
};

struct WindowWriter {
    IniDocument& doc;
    void operator()(const QString& key, int value) { doc.writeInteger(WindowSection, key, value); }
    void operator()(const QString& key, bool value) { doc.writeBool(WindowSection, key, value); }
    void operator()(const QString& key, const QString& value) { doc.writeString(WindowSection, key, value); }
    void operator()(const QString& key, const FilterOptions& value) {
        doc.writeString(WindowSection, key, FilterOptionLetters(value));
    }
    void operator()(const QString& key, const RegularPageParam& value) {
        doc.writeString(WindowSection, key, value.toText());
    }
};

MaskSettings readMask(const IniDocument& doc) {
    MaskSettings m;
    m.Filter = doc.readString(MaskSection, QStringLiteral("Filter"), m.Filter);
    m.Check = doc.readString(MaskSection, QStringLiteral("Check"), m.Check);
    return m;
}

QStringList readFolders(const IniDocument& doc) {
    const int count = boundedCount(doc, FolderSection, QStringLiteral("Count"), {QStringLiteral("Path")}, 0);
    QStringList folders;
    for (int i = 0; i < count; ++i)
        folders.append(doc.readString(FolderSection, numbered(QStringLiteral("Path"), i)));
    return folders;
}

QList<ToolSetting> readTools(const IniDocument& doc) {
    const int count = boundedCount(
        doc, ToolSection, QStringLiteral("Count"),
        {QStringLiteral("Visible"), QStringLiteral("Name"), QStringLiteral("Exec"), QStringLiteral("Flag")},
        0);
    QList<ToolSetting> tools;
    for (int i = 0; i < count; ++i) {
        ToolSetting t;
        t.Visible = doc.readInteger(ToolSection, numbered(QStringLiteral("Visible"), i), 1) != 0;
        t.Name = doc.readString(ToolSection, numbered(QStringLiteral("Name"), i));
        // The hint cut at its first three tabs; missing fields are empty.
        const QStringList fields =
            UnescapeText(
                doc.readString(ToolSection, numbered(QStringLiteral("Exec"), i), QStringLiteral("\t\t")))
                .split(u'\t');
        t.Program = fields.value(0);
        t.Parameters = fields.value(1);
        t.Placeholder = fields.value(2);
        const int flags = doc.readInteger(ToolSection, numbered(QStringLiteral("Flag"), i), 0);
        t.Clipboard = flags & 1;
        t.NameOnly = flags & 2;
        t.Hidden = flags & 4;
        tools.append(t);
    }
    return tools;
}

// Whether every point of `r` lies on one of the screens. The screens' edges
// cut `r` into cells that each lie wholly on a screen or wholly off it.
bool coveredByScreens(const QRect& r, const QList<QRect>& screens) {
    QList<qint64> xs = {r.x(), qint64(r.x()) + r.width()};
    QList<qint64> ys = {r.y(), qint64(r.y()) + r.height()};
    for (const QRect& s : screens) {
        for (const qint64 x : {qint64(s.x()), qint64(s.x()) + s.width()})
            if (x > xs.front() && x < xs.at(1))
                xs.append(x);
        for (const qint64 y : {qint64(s.y()), qint64(s.y()) + s.height()})
            if (y > ys.front() && y < ys.at(1))
                ys.append(y);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    for (qsizetype i = 0; i + 1 < xs.size(); ++i) {
        for (qsizetype j = 0; j + 1 < ys.size(); ++j) {
            const bool onScreen = std::any_of(screens.begin(), screens.end(), [&](const QRect& s) {
                return s.x() <= xs.at(i) && xs.at(i + 1) <= qint64(s.x()) + s.width() && s.y() <= ys.at(j) &&
                       ys.at(j + 1) <= qint64(s.y()) + s.height();
            });
            if (!onScreen)
                return false;
        }
    }
    return true;
}

} // namespace

QString settingsFilePath() {
    return joinPath(DataDir(), QStringLiteral("KALDRO.ini"));
}

// ---- Page options --------------------------------------------------------

RegularPageParam RegularPageParam::fromText(const QString& text) {
    RegularPageParam p;
    p.target = TargetOfLetter(text.isEmpty() ? QChar() : text.at(0));
    p.substitution = text.size() > 1 && text.at(1) == u's';
    return p;
}

QString RegularPageParam::toText() const {
    return QString(TargetLetter(target)) + (substitution ? u's' : u't');
}

void WindowSettings::setBounds(const QRect& r) {
    Left = r.x();
    Top = r.y();
    Width = r.width();
    Height = r.height();
}

// ---- Masks, tools, pages -------------------------------------------------

QString maskFilterText(const MaskSettings& mask) {
    if (mask.Filter.isEmpty())
        return AllFilesFilter;
    const QList<MaskEntry> rows = parseMaskFilter(mask.Filter);
    QStringList kept;
    for (qsizetype i = 0; i < rows.size() && i < mask.Check.size(); ++i) {
        if (mask.Check.at(i) != u'1')
            continue;
        kept.append(rows.at(i).name);
        kept.append(rows.at(i).mask);
    }
    return kept.join(u'|');
}

QList<MaskEntry> parseMaskFilter(const QString& filterText) {
    QList<MaskEntry> rows;
    if (filterText.isEmpty())
        return rows;
    const QStringList fields = filterText.split(u'|');
    for (qsizetype i = 0; i < fields.size(); i += 2)
        rows.append({fields.at(i), fields.value(i + 1)});
    return rows;
}

QList<MaskRow> maskRows(const MaskSettings& mask) {
    const QString check = mask.Check.isEmpty() ? QStringLiteral("1") : mask.Check;
    QList<MaskRow> rows;
    for (const MaskEntry& entry : parseMaskFilter(mask.Filter.isEmpty() ? AllFilesFilter : mask.Filter)) {
        const qsizetype i = rows.size();
        rows.append({entry.name, entry.mask, i < check.size() && check.at(i) == u'1'});
    }
    return rows;
}

MaskSettings maskSettingsOf(const QList<MaskRow>& rows) {
    QStringList fields;
    MaskSettings mask;
    mask.Check.clear();
    for (const MaskRow& row : rows) {
        fields << row.name << row.mask;
        mask.Check += row.ticked ? u'1' : u'0';
    }
    mask.Filter = fields.join(u'|');
    return mask;
}

QString maskFilterOf(const QList<MaskRow>& rows) {
    QStringList fields;
    for (const MaskRow& row : rows) {
        if (row.ticked)
            fields << row.name << row.mask;
    }
    return fields.join(u'|');
}

bool maskCellAcceptable(const QString& text) {
    for (const QChar c : text) {
        if (c == u'|' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QString ToolSetting::hint() const {
    return Program + u'\t' + Parameters + u'\t' + Placeholder;
}

int ToolSetting::flags() const {
    return (Clipboard ? 1 : 0) | (NameOnly ? 2 : 0) | (Hidden ? 4 : 0);
}

QString RegisterPages::currentSection(int kind) const {
    return RegSection(kind, CurrentPage.at(kind));
}

std::array<QString, RegKindCount * RegisterPageCount> RegisterPages::defaultPageNames() {
    std::array<QString, RegKindCount * RegisterPageCount> names;
    names.fill(QStringLiteral("0"));
    return names;
}

void writeToolSection(IniDocument& doc, const QList<ToolSetting>& tools) {
    doc.eraseSection(ToolSection);
    doc.writeInteger(ToolSection, QStringLiteral("Count"), int(tools.size()));
    for (qsizetype i = 0; i < tools.size(); ++i) {
        const ToolSetting& t = tools.at(i);
        doc.writeInteger(ToolSection, numbered(QStringLiteral("Visible"), i), t.Visible ? 1 : 0);
        doc.writeString(ToolSection, numbered(QStringLiteral("Name"), i), t.Name);
        doc.writeString(ToolSection, numbered(QStringLiteral("Exec"), i), EscapeText(t.hint()));
        doc.writeInteger(ToolSection, numbered(QStringLiteral("Flag"), i), t.flags());
    }
}

void writeMaskSection(IniDocument& doc, const MaskSettings& mask) {
    doc.writeString(MaskSection, QStringLiteral("Filter"), mask.Filter);
    doc.writeString(MaskSection, QStringLiteral("Check"), mask.Check);
}

void writePageNames(IniDocument& doc, const RegisterPages& pages, int kind) {
    for (int page = 0; page < RegisterPageCount; ++page)
        doc.writeString(PageSection, QString::number(kind) + u'-' + QString::number(page),
                        pages.PageNames.at(kind * RegisterPageCount + page));
}

// ---- Expansion texts, screens, last folder -------------------------------

QString expansionText(const QList<bool>& expanded) {
    QString text;
    text.reserve(expanded.size());
    for (const bool e : expanded)
        text += e ? u'-' : u'+';
    return text;
}

QList<bool> expansionStates(const QString& text) {
    QList<bool> states;
    states.reserve(text.size());
    for (const QChar c : text)
        states.append(c == u'-');
    return states;
}

QRect placeOnScreens(const QRect& bounds, const QList<QRect>& screens) {
    QRect r = bounds;
    if (r.width() <= 0 || r.height() <= 0) {
        const WindowSettings defaults;
        r.setSize(QSize(defaults.Width, defaults.Height));
    }
    if (screens.isEmpty() || coveredByScreens(r, screens))
        return r;
    const QRect* best = &screens.first();
    qint64 bestArea = 0;
    for (const QRect& s : screens) {
        const QRect common = s.intersected(r);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = &s;
        }
    }
    const QRect& s = *best;
    const int width = std::min(r.width(), s.width());
    const int height = std::min(r.height(), s.height());
    const int left = std::clamp(r.x(), s.x(), s.x() + s.width() - width);
    const int top = std::clamp(r.y(), s.y(), s.y() + s.height() - height);
    return QRect(left, top, width, height);
}

QString resolveLastFolder(const QString& dir) {
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        return dir;
    return ExeDir();
}

// ---- Migration, reading, writing -----------------------------------------

bool migrateSettings(IniDocument& doc) {
    int v = doc.readInteger(VersionSection, VersionKey, 2);
    bool fresh = false;
    bool changed = false;
    // Every save writes UTF-16, so the steps that only re-save an older
    // encoding as UTF-16 need nothing more than the save at the end.
    if (v == 2) {
        fresh = true;
        doc.writeInteger(VersionSection, VersionKey, 3);
        changed = true;
        v = 3;
    }
    if (v == 3) {
        doc.writeInteger(VersionSection, VersionKey, 4);
        changed = true;
        v = 4;
    } else if (v == 51) {
        doc.writeInteger(VersionSection, VersionKey, SettingsFormat);
        changed = true;
        v = SettingsFormat;
    }
    if (v < 5) {
        doc.writeInteger(VersionSection, VersionKey, SettingsFormat);
        if (!fresh)
            convertOldKeys(doc);
        changed = true;
    }
    return changed;
}

RegisterPages readPages(const IniDocument& doc) {
    RegisterPages p;
    for (int kind = 0; kind < RegKindCount; ++kind) {
        p.CurrentPage[kind] =
            inRangeOr(doc.readInteger(PageSection, numbered(QStringLiteral("Idx"), kind), 0), 0,
                      RegisterPageCount - 1, 0);
        for (int page = 0; page < RegisterPageCount; ++page)
            p.PageNames[kind * RegisterPageCount + page] = doc.readString(
                PageSection, QString::number(kind) + u'-' + QString::number(page), QStringLiteral("0"));
    }
    return p;
}

MainSettings readSettings(const IniDocument& doc, const WindowSettings& defaults) {
    MainSettings s;
    s.window = defaults;
    WindowReader reader{doc};
    visitWindowKeys(s.window, reader);
    WindowSettings& w = s.window;
    w.Dir = UnescapeText(doc.readString(WindowSection, QStringLiteral("Dir")));
    s.mask = readMask(doc);
    s.Folders = readFolders(doc);
    s.tools = readTools(doc);
    s.options = readAppOptions(doc);
    s.pages = readPages(doc);

    const QString replace = QStringLiteral("ReplaceC");
    s.histories.MacroF.items = readHistory(doc, QStringLiteral("MacroC"), QStringLiteral("F"));
    s.histories.ReplaceB.items = readHistory(doc, replace, QStringLiteral("B"));
    s.histories.ReplaceA.items = readHistory(doc, replace, QStringLiteral("A"));
    s.histories.RegularP.items = readHistory(doc, QStringLiteral("RegularC"), QStringLiteral("P"));
    s.histories.ExecC.items = readHistory(doc, QStringLiteral("ExecC"), QStringLiteral("C"));

    // Item indexes and choices outside their range take their defaults.
    w.State = inRangeOr(w.State, WindowNormal, WindowMaximised, defaults.State);
    // Far beyond any screen; keeps rectangle arithmetic from overflowing.
    for (int* v : {&w.Top, &w.Left, &w.Height, &w.Width})
        *v = std::clamp(*v, -WindowCoordinateLimit, WindowCoordinateLimit);
    for (int* v : {&w.Split, &w.FileSplit, &w.MacSplit, &w.FilSplit, &w.RegSplit, &w.ScrSplit, &w.MltSplit})
        *v = std::clamp(*v, 0, ColumnWidthLimit);
    const auto clampWidths = [](auto& widths) {
        for (int& width : widths)
            width = std::clamp(width, 0, ColumnWidthLimit);
    };
    clampWidths(w.WorkClm);
    clampWidths(w.FileClm);
    clampWidths(w.MacClm);
    clampWidths(w.RepClm);
    clampWidths(w.FilClm);
    clampWidths(w.RegClm);
    clampWidths(w.MltClm);
    clampWidths(w.DTATClm);
    clampWidths(w.ExeClm);
    const int filterCount = int(parseMaskFilter(maskFilterText(s.mask)).size());
    w.FileFilter = inRangeOr(w.FileFilter, 0, filterCount - 1, defaults.FileFilter);
    w.FileSel = inRangeOr(w.FileSel, 0, 2, defaults.FileSel);
    w.LastPage = inRangeOr(w.LastPage, 0, 5, defaults.LastPage);
    return s;
}

void writeSettingsAtClose(IniDocument& doc, const MainSettings& model) {
    WindowSettings w = model.window;
    // Column 0 gives its extra width to the path column (a width beyond any
    // screen stays where it is).
    if (w.WorkClm[0] > 55) {
        w.WorkClm[0] -= LagColumnWidth;
        w.WorkClm[2] = std::min(w.WorkClm[2], ColumnWidthLimit - LagColumnWidth) + LagColumnWidth;
    }
    if (model.options.MaskDef)
        w.FileFilter = 0;
    WindowWriter writer{doc};
    visitWindowKeys(std::as_const(w), writer);

    // A path holding a line break cannot be stored as one plain line; such
    // a folder is left out rather than stored as another path.
    QStringList folders;
    for (const QString& f : model.Folders)
        if (!f.contains(u'\n') && !f.contains(u'\r'))
            folders.append(f);
    doc.eraseSection(FolderSection);
    doc.writeInteger(FolderSection, QStringLiteral("Count"), int(folders.size()));
    for (qsizetype i = 0; i < folders.size(); ++i)
        doc.writeString(FolderSection, numbered(QStringLiteral("Path"), i), folders.at(i));

    const InputHistories& h = model.histories;
    if (h.MacroF.changed) {
        doc.eraseSection(QStringLiteral("MacroC"));
        writeHistory(doc, QStringLiteral("MacroC"), QStringLiteral("F"), h.MacroF.items);
    }
    if (h.ReplaceB.changed || h.ReplaceA.changed) {
        doc.eraseSection(QStringLiteral("ReplaceC"));
        writeHistory(doc, QStringLiteral("ReplaceC"), QStringLiteral("B"), h.ReplaceB.items);
        writeHistory(doc, QStringLiteral("ReplaceC"), QStringLiteral("A"), h.ReplaceA.items);
    }
    if (h.RegularP.changed) {
        doc.eraseSection(QStringLiteral("RegularC"));
        writeHistory(doc, QStringLiteral("RegularC"), QStringLiteral("P"), h.RegularP.items);
    }
    if (h.ExecC.changed) {
        doc.eraseSection(QStringLiteral("ExecC"));
        writeHistory(doc, QStringLiteral("ExecC"), QStringLiteral("C"), h.ExecC.items);
    }

    doc.writeString(WindowSection, QStringLiteral("Dir"), EscapeText(w.Dir));
    for (int kind = 0; kind < RegKindCount; ++kind)
        doc.writeInteger(PageSection, numbered(QStringLiteral("Idx"), kind),
                         model.pages.CurrentPage.at(kind));
    writeCtrlMouse(doc, model.options.CtrlMouse);
}
