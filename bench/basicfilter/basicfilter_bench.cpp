// Speed of the basic filters, called through the plug-in interface of the
// built fil_KALDRO.so over 100,000 names the way a filter chain calls them.

#include "kaldroplugin.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int NameCount = 100000;

// Owns the dlopen handle of the plug-in and its bound table.
class FilterPluginLibrary {
public:
    FilterPluginLibrary()
        : m_handle(dlopen(KALDRO_BIN_DIR "/fil_KALDRO.so", RTLD_NOW | RTLD_LOCAL)) {
        if (!m_handle)
            return;
        auto entry = reinterpret_cast<FILPLUGINPROC>(dlsym(m_handle, KALDRO_FIL_ENTRY));
        m_table.nameBuffer = m_name.data();
        m_table.infoBuffer = m_info.data();
        m_bound = entry && entry(&m_table) == KALDRO_PLUGIN_RESULT;
    }
    ~FilterPluginLibrary() {
        if (m_handle)
            dlclose(m_handle);
    }
    FilterPluginLibrary(const FilterPluginLibrary&) = delete;
    FilterPluginLibrary& operator=(const FilterPluginLibrary&) = delete;

    bool bound() const { return m_bound; }
    const char16_t* execute(FILPLUGINPARAM* param) const { return m_table.filExecute(param); }

private:
    void* m_handle = nullptr;
    bool m_bound = false;
    FILPLUGINTABLE m_table{};
    std::array<char16_t, KALDRO_PLUGIN_NAME_UNITS> m_name{};
    std::array<char16_t, KALDRO_PLUGIN_INFO_UNITS> m_info{};
};

// Base names of typical files: Latin words, digits, blanks, full-width and
// half-width text, kana and kanji.
std::vector<std::u16string> makeNames() {
    const std::array<std::u16string_view, 8> parts = {
        u"holiday photo ",     u"ＤＳＣ＿", u"ﾃﾞｼﾞｶﾒ ", u"  report  final",
        u"ひらがな　カタカナ", u"IMG_",     u"写真",    u"ａｂｃ",
    };
    std::vector<std::u16string> names;
    names.reserve(NameCount);
    for (int i = 0; i < NameCount; ++i) {
        std::u16string name(parts[i % parts.size()]);
        name += parts[(i / 8) % parts.size()];
        for (char c : std::to_string(i))
            name += static_cast<char16_t>(c);
        names.push_back(std::move(name));
    }
    return names;
}

// Runs the filters in order over every name, each step receiving the text
// of the previous one, as the host's filter converter does.
void runChain(benchmark::State& state, const std::vector<int>& filters) {
    FilterPluginLibrary plugin;
    if (!plugin.bound()) {
        state.SkipWithError("fil_KALDRO.so could not be loaded");
        return;
    }
    const std::vector<std::u16string> names = makeNames();
    FILPLUGINPARAM param{};
    std::u16string(u"BA9KO").copy(param.options, KALDRO_FIL_OPTION_LETTERS);
    param.delimiters = u"_-";
    param.folder = u"/tmp";
    std::u16string part;
    for (auto _ : state) {
        for (const std::u16string& name : names) {
            part = name;
            param.fileName = name.c_str();
            for (int filter : filters) {
                param.index = filter;
                param.name = part.c_str();
                ++param.callCount;
                const char16_t* result = plugin.execute(&param);
                part = result ? result : u"";
            }
            benchmark::DoNotOptimize(part.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * NameCount);
}

// Three filters of different groups: full/half width swapped, word capitals,
// blanks squeezed.
void BM_ChainOfThreeFilters(benchmark::State& state) {
    runChain(state, {7, 3, 13});
}
BENCHMARK(BM_ChainOfThreeFilters)->Unit(benchmark::kMillisecond);

void BM_SingleFilter(benchmark::State& state) {
    runChain(state, {static_cast<int>(state.range(0))});
}
BENCHMARK(BM_SingleFilter)->DenseRange(0, 13)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
