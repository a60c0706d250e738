// Cost of the regular-expression commands over many names: a match scan as
// the replace converter runs it, substitution, transliteration, and the
// price of compiling a command per name instead of once.
#include "platform/bregexp/bregexp.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> makeNames(std::size_t count) {
    std::vector<std::u16string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::u16string number;
        for (std::size_t n = i; number.empty() || n > 0; n /= 10)
            number.insert(number.begin(), static_cast<char16_t>(u'0' + n % 10));
        names.push_back(u"IMG_" + number + u" 旅行の写真　コピー (" + number + u").JPG");
    }
    return names;
}

const std::vector<std::u16string>& names() {
    static const std::vector<std::u16string> list = makeNames(100'000);
    return list;
}

// Every match of the command in every name, one record for the whole run.
void scanNames(benchmark::State& state, const char16_t* command, bool recordPerName) {
    char16_t message[BREGEXP_MESSAGE_SIZE];
    for (auto _ : state) {
        BREGEXPW* record = nullptr;
        std::size_t matches = 0;
        for (const std::u16string& name : names()) {
            const char16_t* position = name.data();
            const char16_t* const end = name.data() + name.size();
            while (BMatchW(command, position, end, &record, message) > 0) {
                ++matches;
                position = record->matchEnd[0];
            }
            if (recordPerName) {
                BRegfreeW(record);
                record = nullptr;
            }
        }
        BRegfreeW(record);
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names().size()));
}

void applyToNames(benchmark::State& state, decltype(&BSubstW) call, const char16_t* command) {
    char16_t message[BREGEXP_MESSAGE_SIZE];
    for (auto _ : state) {
        BREGEXPW* record = nullptr;
        std::size_t changed = 0;
        for (const std::u16string& name : names()) {
            if (call(command, name.data(), name.data() + name.size(), &record, message) > 0)
                changed += static_cast<std::size_t>(record->outputEnd - record->output);
        }
        BRegfreeW(record);
        benchmark::DoNotOptimize(changed);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names().size()));
}

void BM_ScanOneRecord(benchmark::State& state) {
    scanNames(state, u"/p(.*?)(\\d)/ki", false);
}
void BM_ScanRecordPerName(benchmark::State& state) {
    scanNames(state, u"/p(.*?)(\\d)/ki", true);
}
void BM_SubstituteGlobal(benchmark::State& state) {
    applyToNames(state, BSubstW, u"s/\\s+/ /kg");
}
void BM_SubstituteGroups(benchmark::State& state) {
    applyToNames(state, BSubstW, u"s/^(IMG)_(\\d+)(.*)$/$2-\\1$3/k");
}
void BM_Transliterate(benchmark::State& state) {
    applyToNames(state, BTransW, u"tr/a-zA-Z　/A-Za-z /k");
}

BENCHMARK(BM_ScanOneRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanRecordPerName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstituteGlobal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstituteGroups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transliterate)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
