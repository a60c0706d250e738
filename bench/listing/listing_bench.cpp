// Listing a folder of 100,000 files into the file list and taking them into
// the work list, side by side with a bare getdents+statx loop over the same
// folder. Set KALDRO_BENCH_FILES to use another count and TMPDIR to choose
// the disk, or KALDRO_BENCH_FOLDER to list a folder made beforehand (its
// names all counted as files; the take and the sub-folder cases still make
// their own). On a shared machine run it with --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true and read the medians.

#include "engine/fs/filesystem.h"
#include "engine/listing/filelist.h"
#include "engine/progress/progress.h"
#include "engine/take/worktake.h"
#include "engine/worklist/worklist.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int fileCount() {
    const char* count = std::getenv("KALDRO_BENCH_FILES");
    return count ? std::atoi(count) : 100000;
}

void touch(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// A temporary folder made once per program run and removed at exit: either
// all files side by side, or spread over sub-folders of 1,000 files each.
class Tree {
public:
    explicit Tree(bool spread) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kaldro-listing-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path_ = pattern + '/';
        char name[64];
        for (int i = 0; i < fileCount(); ++i) {
            std::string folder = path_;
            if (spread) {
                std::snprintf(name, sizeof name, "dir%04d/", i / 1000);
                folder += name;
                if (i % 1000 == 0)
                    ::mkdir(folder.c_str(), 0755);
            }
            // Names of mixed case and extensions, as a real folder holds.
            std::snprintf(name, sizeof name, "%s%06d.%s", i % 3 ? "file_" : "File_", (i * 7919) % 1000003,
                          i % 4 ? "txt" : "JPG");
            touch(folder + name);
        }
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    ~Tree() {
        ::nftw(
            path_.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    const std::string& path() const { return path_; }
    QString folder() const { return QString::fromStdString(path_); }

private:
    std::string path_;
};

Tree& flatTree() {
    static Tree tree(false);
    return tree;
}

// The folder the listing cases read: KALDRO_BENCH_FOLDER, or the flat tree.
std::string listedPath() {
    const char* given = std::getenv("KALDRO_BENCH_FOLDER");
    if (given && *given)
        return std::string(given) + '/';
    return flatTree().path();
}

Tree& spreadTree() {
    static Tree tree(true);
    return tree;
}

// What the kernel needs at least: every name read with getdents64 into one
// buffer, then statx of the fields the listing shows for every name, on
// state.range(0) threads taking chunks of 4,096 names.
void BM_ListBareGetdentsStatx(benchmark::State& state) {
    const std::string path = listedPath();
    const int threads = static_cast<int>(state.range(0));
    std::vector<char> buffer(1024 * 1024);
    struct Bare {
        unsigned long long size;
        long long modified;
        unsigned short mode;
    };
    std::size_t count = 0;
    for (auto _ : state) {
        std::string names;
        std::vector<std::size_t> starts;
        const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (;;) {
            const ssize_t filled = ::getdents64(dir, buffer.data(), buffer.size());
            if (filled <= 0)
                break;
            for (ssize_t offset = 0; offset < filled;) {
                const auto* record = reinterpret_cast<const dirent64*>(buffer.data() + offset);
                offset += record->d_reclen;
                if (record->d_name[0] == '.')
                    continue;
                starts.push_back(names.size());
                names.append(record->d_name, std::strlen(record->d_name) + 1);
            }
        }
        std::vector<Bare> entries(starts.size());
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (;;) {
                const std::size_t from = next.fetch_add(4096);
                if (from >= starts.size())
                    return;
                for (std::size_t i = from; i < std::min(from + 4096, starts.size()); ++i) {
                    struct statx info {};
                    if (::statx(dir, names.data() + starts[i], AT_NO_AUTOMOUNT,
                                STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME, &info) == 0)
                        entries[i] = {info.stx_size, info.stx_mtime.tv_sec, info.stx_mode};
                }
            }
        };
        std::vector<std::thread> helpers;
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(work);
        work();
        for (std::thread& helper : helpers)
            helper.join();
        ::close(dir);
        count = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

// The engine's reading of the folder alone, without the rows.
void BM_ListFolderEntries(benchmark::State& state) {
    const QString folder = QString::fromStdString(listedPath());
    std::vector<FileSystem::Entry> entries;
    for (auto _ : state) {
        if (!FileSystem::listFolder(folder, entries) || entries.empty())
            state.SkipWithError("nothing listed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * entries.size()));
}

void openFolder(benchmark::State& state, const QString& mask) {
    FileListEnvironment environment;
    environment.filter.mask = mask;
    FileListState files;
    for (auto _ : state) {
        files.OpenFolder(QString::fromStdString(listedPath()), FolderOpenMode::Folder, false, environment);
        if (files.count() == 0)
            state.SkipWithError("nothing listed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files.count()));
}

void BM_OpenFolderAllFiles(benchmark::State& state) {
    openFolder(state, QStringLiteral("*.*"));
}

void BM_OpenFolderTwoMasks(benchmark::State& state) {
    openFolder(state, QStringLiteral("*.txt;*.j*"));
}

void BM_SortByName(benchmark::State& state) {
    FileListEnvironment environment;
    FileListState files;
    files.OpenFolder(flatTree().folder(), FolderOpenMode::Folder, false, environment);
    int code = 0;
    for (auto _ : state) {
        files.setFileSortCode(code);
        files.FileListSort();
        code ^= 1; // ascending, then descending
    }
    state.SetItemsProcessed(state.iterations() * fileCount());
}

void BM_TakeEveryRow(benchmark::State& state) {
    FileListEnvironment environment;
    FileListState files;
    files.OpenFolder(flatTree().folder(), FolderOpenMode::Folder, false, environment);
    WorkListState work;
    NullProgress progress;
    for (auto _ : state) {
        work.WorkReset();
        WorkTakeSelection(work, files, WorkTakeMode::Folder, FileFilter(), false, progress);
    }
    state.SetItemsProcessed(state.iterations() * fileCount());
}

// What a user waits for: the folder listed, then every row taken.
void BM_ListAndTake(benchmark::State& state) {
    FileListEnvironment environment;
    for (auto _ : state) {
        FileListState files;
        WorkListState work;
        NullProgress progress;
        files.OpenFolder(flatTree().folder(), FolderOpenMode::Folder, false, environment);
        WorkTakeSelection(work, files, WorkTakeMode::Folder, FileFilter(), false, progress);
        if (work.count() != fileCount())
            state.SkipWithError("wrong count");
        state.PauseTiming();
        work.WorkClear(false);
        files.FileListClear(false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * fileCount());
}

void BM_TakeSubfolders(benchmark::State& state) {
    FileListEnvironment environment;
    FileListState files;
    files.OpenFolder(spreadTree().folder(), FolderOpenMode::Folder, false, environment);
    WorkListState work;
    NullProgress progress;
    for (auto _ : state) {
        work.WorkReset();
        WorkTakeSelection(work, files, WorkTakeMode::Subfolders, FileFilter(), false, progress);
        if (work.count() != fileCount())
            state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * fileCount());
}

} // namespace

BENCHMARK(BM_ListBareGetdentsStatx)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(1)->Arg(4)->Arg(8);
BENCHMARK(BM_ListFolderEntries)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenFolderAllFiles)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenFolderTwoMasks)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TakeEveryRow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListAndTake)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TakeSubfolders)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
