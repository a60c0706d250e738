// mac_KALDRO: the standard macro plug-in. It supplies the functions that a
// renamer needs in a macro format: parts of the current name, serial numbers,
// the parent folder, file times and the current time, and a part of the name.

#include "kaldroplugin.h"
#include "pluginguard.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

using std::u16string;
using std::u16string_view;

struct FunctionInfo {
    const char16_t* name;
    const char16_t* description;
    const char16_t* defaultParam; // "" for a function without parameter
};

// Function numbers are the positions in this table.
constexpr FunctionInfo Functions[] = {
    {u"ファイル名", u"現在の名前の拡張子を除いた部分", u""},
    {u"拡張子", u"現在の名前の拡張子（ドットなし）", u""},
    {u"連番", u"連番 <開始,増分,桁数>", u"1,1,3"},
    {u"グループ連番", u"グループごとに振り直す連番 <開始,増分,桁数>", u"1,1,3"},
    {u"親フォルダ名", u"ファイルのあるフォルダの名前", u""},
    {u"更新日時", u"ファイルの更新日時 <書式: yyyy yy mm dd hh nn ss>", u"yyyymmdd"},
    {u"作成日時", u"ファイルの作成日時 <書式: yyyy yy mm dd hh nn ss>", u"yyyymmdd"},
    {u"現在日時", u"現在の日時 <書式: yyyy yy mm dd hh nn ss>", u"yyyymmdd"},
    {u"元のファイル名", u"ディスク上のファイル名", u""},
    {u"部分文字列", u"現在の名前の一部 <開始,文字数> (開始が負なら末尾から)", u"1,1"},
};
constexpr int FunctionCount = int(sizeof Functions / sizeof Functions[0]);

// Copies a text into a host buffer of `units` units, cut to fit.
void copyToBuffer(char16_t* buffer, std::size_t units, u16string_view text) {
    if (!buffer || units == 0)
        return;
    const std::size_t length = text.size() < units ? text.size() : units - 1;
    text.copy(buffer, length);
    buffer[length] = 0;
}

u16string_view textOf(const char16_t* text) {
    return text ? u16string_view(text) : u16string_view();
}

bool isNameDelimiter(char16_t c) {
    return c == u'/' || c == u'\\' || c == u':';
}

// The extension starts at the last "." that no "/", "\" or ":" follows.
// Dots that open or end a name are part of it: ".bashrc" and "a." have no
// extension.
std::size_t extensionDot(u16string_view name) {
    if (!name.empty() && name.back() == u'.')
        return u16string_view::npos;
    std::size_t dot = u16string_view::npos;
    for (std::size_t i = name.size(); i-- > 0;) {
        const char16_t c = name[i];
        if (c == u'.') {
            dot = i;
            break;
        }
        if (isNameDelimiter(c))
            return u16string_view::npos;
    }
    if (dot == u16string_view::npos)
        return dot;
    for (std::size_t i = dot; i-- > 0;) {
        if (isNameDelimiter(name[i]))
            break;
        if (name[i] != u'.')
            return dot;
    }
    return u16string_view::npos;
}

bool parseInt(u16string_view text, long long& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    if (i == text.size() || text.size() - i > 9)
        return false;
    long long result = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        result = result * 10 + (text[i] - u'0');
    }
    value = negative ? -result : result;
    return true;
}

// Splits "a,b,c" into exactly `count` integers.
bool parseInts(u16string_view text, long long* values, int count) {
    for (int n = 0; n < count; ++n) {
        const std::size_t comma = text.find(u',');
        const bool last = n == count - 1;
        if (last != (comma == u16string_view::npos))
            return false;
        if (!parseInt(last ? text : text.substr(0, comma), values[n]))
            return false;
        if (!last)
            text.remove_prefix(comma + 1);
    }
    return true;
}

u16string ascii(const std::string& text) {
    return u16string(text.begin(), text.end());
}

// The start, step and digits of a serial number's parameter. Every entry of
// a run passes the same text: the values of the last one are kept.
const long long* serialFormat(u16string_view param) {
    static struct {
        u16string param;
        long long values[3] = {};
        bool known = false;
    } last;
    if (!last.known || param != last.param) {
        if (!parseInts(param, last.values, 3) || last.values[2] < 0 || last.values[2] > 32)
            parseInts(Functions[2].defaultParam, last.values, 3);
        last.param.assign(param);
        last.known = true;
    }
    return last.values;
}

// A serial number: start + (n - 1) * step with at least `digits` digits.
u16string serialNumber(u16string_view param, long long n) {
    const long long* values = serialFormat(param);
    const long long number = values[0] + (n - 1) * values[1];
    // Written from the right: the digits, the zeros up to the width, the sign.
    char16_t text[64];
    char16_t* at = std::end(text);
    unsigned long long rest =
        number < 0 ? 0ull - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
    do {
        *--at = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    while (std::end(text) - at < values[2])
        *--at = u'0';
    if (number < 0)
        *--at = u'-';
    return u16string(at, std::end(text));
}

std::string pad2(int value) {
    return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

// Formats a local time with yyyy, yy, mm, dd, hh, nn, ss; other text is kept.
u16string formatTime(u16string_view format, std::time_t seconds) {
    if (format.empty())
        format = u"yyyymmdd";
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return u16string();
    u16string result;
    while (!format.empty()) {
        if (format.starts_with(u"yyyy")) {
            result += ascii(std::to_string(local.tm_year + 1900));
            format.remove_prefix(4);
            continue;
        }
        struct Field {
            const char16_t* token;
            int value;
        };
        const Field fields[] = {{u"yy", (local.tm_year + 1900) % 100},
                                {u"mm", local.tm_mon + 1},
                                {u"dd", local.tm_mday},
                                {u"hh", local.tm_hour},
                                {u"nn", local.tm_min},
                                {u"ss", local.tm_sec}};
        bool matched = false;
        for (const Field& field : fields) {
            if (format.starts_with(field.token)) {
                result += ascii(pad2(field.value));
                format.remove_prefix(2);
                matched = true;
                break;
            }
        }
        if (!matched) {
            result += format.front();
            format.remove_prefix(1);
        }
    }
    return result;
}

std::string toUtf8(u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string diskPath(const MACPLUGINPARAM& p) {
    std::string folder = toUtf8(textOf(p.folder));
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + toUtf8(textOf(p.fileName));
}

// Modification (birth = false) or creation time of the file; false when the
// file system does not tell.
bool fileTime(const MACPLUGINPARAM& p, bool birth, std::time_t& seconds) {
    struct statx info {};
    const unsigned mask = birth ? STATX_BTIME : STATX_MTIME;
    if (statx(AT_FDCWD, diskPath(p).c_str(), AT_SYMLINK_NOFOLLOW, mask, &info) != 0 ||
        !(info.stx_mask & mask))
        return false;
    seconds = std::time_t(birth ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec);
    return true;
}

// Code points of a text, so that a part never splits a surrogate pair.
std::vector<u16string_view> codePoints(u16string_view text) {
    std::vector<u16string_view> points;
    for (std::size_t i = 0; i < text.size();) {
        const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        const std::size_t length = pair ? 2 : 1;
        points.push_back(text.substr(i, length));
        i += length;
    }
    return points;
}

// "start,length": 1-based start, a negative start counts from the end.
u16string namePart(u16string_view name, u16string_view param) {
    long long values[2];
    if (!parseInts(param, values, 2) || values[0] == 0 || values[1] < 0)
        parseInts(Functions[9].defaultParam, values, 2);
    const std::vector<u16string_view> points = codePoints(name);
    const long long count = (long long)points.size();
    long long start = values[0] > 0 ? values[0] - 1 : count + values[0];
    long long length = values[1];
    if (start < 0) {
        length += start;
        start = 0;
    }
    u16string result;
    for (long long i = start; i < count && i < start + length; ++i)
        result += points[std::size_t(i)];
    return result;
}

// The state of one loaded instance: the group counter and the last result.
struct State {
    u16string result;
    int lastSequence = -1;
    long long groupPosition = 0;
};
State state;

void macInit(PLUGININIT*) {
    guardedCall([] { state = State(); });
}

// The name and description of a function; two empty texts for any other index.
void describeFunction(PLUGININFO* info) {
    if (!info)
        return;
    if (info->index < 0 || info->index >= FunctionCount) {
        copyToBuffer(info->nameBuffer, KALDRO_PLUGIN_NAME_UNITS, u"");
        copyToBuffer(info->descBuffer, KALDRO_PLUGIN_INFO_UNITS, u"");
        return;
    }
    const FunctionInfo& function = Functions[info->index];
    copyToBuffer(info->nameBuffer, KALDRO_PLUGIN_NAME_UNITS, function.name);
    copyToBuffer(info->descBuffer, KALDRO_PLUGIN_INFO_UNITS, function.description);
}

// The command of a letter with its function's default parameter.
const char16_t* defaultCommand(const MACPLUGINCOMMAND* command) {
    if (!command || command->index < 0 || command->index >= FunctionCount)
        return nullptr;
    state.result = u"/";
    state.result += command->letter;
    const u16string_view param = Functions[command->index].defaultParam;
    if (!param.empty()) {
        state.result += u'<';
        state.result += param;
        state.result += u'>';
    }
    return state.result.c_str();
}

// The text of one function for one entry (null: the announcement before a preview).
const char16_t* execute(const MACPLUGINPARAM* p) {
    state.result.clear();
    if (!p) // announced before a preview: nothing to prepare
        return state.result.c_str();
    const u16string_view name = textOf(p->name);
    const u16string_view param = textOf(p->param);
    const int sequence = p->sequence;
    switch (p->index) {
    case 0:
        state.result = name.substr(0, extensionDot(name));
        break;
    case 1:
        if (const std::size_t dot = extensionDot(name); dot != u16string_view::npos)
            state.result = name.substr(dot + 1);
        break;
    case 2:
        state.result = serialNumber(param, sequence > 0 ? sequence : 1);
        break;
    case 3:
        if (sequence <= 0) {
            state.result = serialNumber(param, 1);
            break;
        }
        if (sequence != state.lastSequence) {
            // A new entry: the run's first entry and every group start restart the count.
            state.groupPosition = sequence == 1 || p->groupStart ? 1 : state.groupPosition + 1;
            state.lastSequence = sequence;
        }
        state.result = serialNumber(param, state.groupPosition);
        break;
    case 4: {
        u16string_view folder = textOf(p->folder);
        while (folder.size() > 1 && folder.back() == u'/')
            folder.remove_suffix(1);
        const std::size_t slash = folder.rfind(u'/');
        state.result = slash == u16string_view::npos ? folder : folder.substr(slash + 1);
        break;
    }
    case 5:
    case 6: {
        std::time_t seconds = 0;
        if (!p->archive && fileTime(*p, p->index == 6, seconds))
            state.result = formatTime(param, seconds);
        break;
    }
    case 7:
        state.result = formatTime(param, std::time(nullptr));
        break;
    case 8:
        state.result = textOf(p->fileName);
        break;
    case 9:
        state.result = namePart(name, param);
        break;
    default:
        break;
    }
    return state.result.c_str();
}

void macFinish() {
    guardedCall([] { state = State(); });
}

// The callbacks: no exception leaves them. A function that fails gives "",
// a command that fails inserts nothing.

void macGetInfo(PLUGININFO* info) {
    guardedCall([info] { describeFunction(info); });
}

const char16_t* macParamDialog(MACPLUGINCOMMAND* command, PLUGINBOUNDS*) {
    return guardedCall<const char16_t*>(nullptr, [command] { return defaultCommand(command); });
}

const char16_t* macExecute(MACPLUGINPARAM* p) {
    return guardedCall<const char16_t*>(u"", [p] { return execute(p); });
}

} // namespace

KALDRO_PLUGIN_EXPORT int32_t macPlugin(MACPLUGINTABLE* table) {
    return guardedCall(int32_t(0), [table] {
        if (!table)
            return int32_t(0);
        table->count = FunctionCount;
        table->macInit = &macInit;
        table->macGetInfo = &macGetInfo;
        table->macSetup = nullptr;
        table->macParamDialog = &macParamDialog;
        table->macExecute = &macExecute;
        table->macFinish = &macFinish;
        copyToBuffer(table->nameBuffer, KALDRO_PLUGIN_NAME_UNITS, u"標準マクロ");
        copyToBuffer(table->infoBuffer, KALDRO_PLUGIN_INFO_UNITS,
                     u"mac_KALDRO 1.0 KALDRO 標準マクロプラグイン");
        return int32_t(KALDRO_PLUGIN_RESULT);
    });
}
