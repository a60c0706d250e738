// fil_KALDRO: the basic filter plug-in. Offers fourteen filters (letter case,
// word capitals, full and half width, hiragana and katakana, blanks) through
// the filter plug-in interface; the library exports nothing but filPlugin.

#include "basicfilters.h"
#include "kaldroplugin.h"
#include "pluginguard.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace {

using FilterFunction = std::u16string (*)(const FILPLUGINPARAM&);

constexpr int FilterCount = 14;

constexpr std::array<std::u16string_view, FilterCount> FilterNames = {
    u"大文字 ⇒ 小文字",     u"小文字 ⇒ 大文字",     u"大文字 ⇔ 小文字",     u"語頭以外は小文字",
    u"語頭のみ変換",        u"全角 ⇒ 半角",         u"半角 ⇒ 全角",         u"全角 ⇔ 半角",
    u"ひらがな ⇒ カタカナ", u"カタカナ ⇒ ひらがな", u"ひらがな ⇔ カタカナ", u"左空白除去",
    u"右空白除去",          u"連続空白除去",
};

constexpr std::array<std::u16string_view, FilterCount> FilterDescriptions = {
    u"大文字を小文字に変換",
    u"小文字を大文字に変換",
    u"大文字と小文字を逆に変換",
    u"語頭のみ大文字その他は小文字に変換",
    u"語頭のみ大文字に変換その他はそのまま",
    u"全角を半角に変換",
    u"半角を全角に変換",
    u"全角と半角を逆に変換",
    u"ひらがなをカタカナに変換",
    u"カタカナをひらがなに変換",
    u"ひらがなとカタカナを逆に変換",
    u"左側の空白を除去",
    u"右側の空白を除去",
    u"連続した空白を除去",
};

constexpr std::array<FilterFunction, FilterCount> FilterFunctions = {
    basicfilter::FilterLowerCase,       basicfilter::FilterUpperCase,     basicfilter::FilterSwapCase,
    basicfilter::FilterCapitalizeLower, basicfilter::FilterCapitalize,    basicfilter::FilterToHalfWidth,
    basicfilter::FilterToFullWidth,     basicfilter::FilterSwapWidth,     basicfilter::FilterToKatakana,
    basicfilter::FilterToHiragana,      basicfilter::FilterSwapKana,      basicfilter::FilterTrimLeft,
    basicfilter::FilterTrimRight,       basicfilter::FilterSqueezeBlanks,
};

constexpr std::u16string_view PluginDisplayName = u"KALDRO基本フィルタ";
constexpr std::u16string_view PluginInformation = u"Ver5.0u";

// The library's state between calls: the two texts of init (kept, not used
// further) and the text of the last filter call, which filExecute returns.
struct ModuleState {
    std::u16string HostIniPath;
    std::u16string PluginBaseName;
    std::u16string FilterResult;
};

ModuleState& state() {
    static ModuleState moduleState;
    return moduleState;
}

// Copies `text` into a host buffer of `size` units, NUL included, cutting it
// short when it does not fit (never between the halves of a surrogate pair).
void copyToBuffer(char16_t* buffer, std::size_t size, std::u16string_view text) {
    if (!buffer || size == 0)
        return;
    std::size_t length = std::min(text.size(), size - 1);
    if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    std::copy_n(text.data(), length, buffer);
    buffer[length] = u'\0';
}

bool isFilterIndex(int32_t index) {
    return index >= 0 && index < FilterCount;
}

void filInit(PLUGININIT* init) {
    guardedCall([init] {
        if (!init)
            return;
        state().HostIniPath = init->iniPath ? init->iniPath : u"";
        state().PluginBaseName = init->pluginName ? init->pluginName : u"";
    });
}

// An index outside the filters gives two empty texts.
void filGetInfo(PLUGININFO* info) {
    guardedCall([info] {
        if (!info)
            return;
        const bool known = isFilterIndex(info->index);
        copyToBuffer(info->nameBuffer, KALDRO_PLUGIN_NAME_UNITS, known ? FilterNames[info->index] : u"");
        copyToBuffer(info->descBuffer, KALDRO_PLUGIN_INFO_UNITS,
                     known ? FilterDescriptions[info->index] : u"");
    });
}

// Runs one filter; an index outside the filters returns the name unchanged,
// and so does a filter that fails.
const char16_t* filExecute(FILPLUGINPARAM* param) {
    const char16_t* unchanged = param && param->name ? param->name : u"";
    return guardedCall(unchanged, [param] {
        std::u16string& result = state().FilterResult;
        if (!param)
            result.clear();
        else if (isFilterIndex(param->index))
            result = FilterFunctions[param->index](*param);
        else
            result = param->name ? param->name : u"";
        return result.c_str();
    });
}

void filFinish() {}

} // namespace

KALDRO_PLUGIN_EXPORT int32_t filPlugin(FILPLUGINTABLE* table) {
    return guardedCall(int32_t(0), [table] {
        if (!table)
            return int32_t(0);
        table->count = FilterCount;
        table->filInit = filInit;
        table->filGetInfo = filGetInfo;
        table->filSetup = nullptr;
        table->filExecute = filExecute;
        table->filFinish = filFinish;
        copyToBuffer(table->nameBuffer, KALDRO_PLUGIN_NAME_UNITS, PluginDisplayName);
        copyToBuffer(table->infoBuffer, KALDRO_PLUGIN_INFO_UNITS, PluginInformation);
        return int32_t(KALDRO_PLUGIN_RESULT);
    });
}
