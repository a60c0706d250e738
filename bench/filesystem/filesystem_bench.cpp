// Renaming and listing 100,000 files through the file-system layer, side by
// side with bare system-call loops over the same files. Set
// KALDRO_BENCH_FILES to use another count and TMPDIR to choose the disk.

#include "engine/fs/filesystem.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int fileCount() {
    const char* count = std::getenv("KALDRO_BENCH_FILES");
    return count ? std::atoi(count) : 100000;
}

std::string fileName(const char* prefix, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%06d.txt", prefix, index);
    return name;
}

// A folder of empty files, made once per program run and removed at exit.
class Folder {
public:
    explicit Folder(const char* prefix) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kaldro-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        m_path = pattern;
        for (int i = 0; i < fileCount(); ++i) {
            const std::string file = m_path + '/' + fileName(prefix, i);
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0) {
                std::perror("open");
                std::exit(1);
            }
            ::close(fd);
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        const int dir = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY);
        if (DIR* stream = ::fdopendir(dir)) {
            std::vector<std::string> names;
            while (const dirent* entry = ::readdir(stream)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                    names.emplace_back(entry->d_name);
                }
            }
            for (const std::string& name : names) {
                ::unlinkat(dir, name.c_str(), 0);
            }
            ::closedir(stream);
        }
        ::rmdir(m_path.c_str());
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Each iteration renames every file from one name set to the other and back
// the next time, so both directions are timed alike.
struct RenamePaths {
    std::vector<std::string> first;
    std::vector<std::string> second;
};

RenamePaths renamePaths(const Folder& folder) {
    RenamePaths paths;
    for (int i = 0; i < fileCount(); ++i) {
        paths.first.push_back(folder.path() + '/' + fileName("a", i));
        paths.second.push_back(folder.path() + '/' + fileName("b", i));
    }
    return paths;
}

void BM_RenameBareRenameat2(benchmark::State& state) {
    static Folder folder("a");
    static const RenamePaths paths = renamePaths(folder);
    static bool forward = true;
    for (auto _ : state) {
        const auto& from = forward ? paths.first : paths.second;
        const auto& to = forward ? paths.second : paths.first;
        for (std::size_t i = 0; i < from.size(); ++i) {
            if (::renameat2(AT_FDCWD, from[i].c_str(), AT_FDCWD, to[i].c_str(), RENAME_NOREPLACE) != 0) {
                state.SkipWithError("renameat2 failed");
                return;
            }
        }
        forward = !forward;
    }
    state.SetItemsProcessed(state.iterations() * fileCount());
}

void BM_RenameThroughLayer(benchmark::State& state) {
    static Folder folder("a");
    static const RenamePaths paths = renamePaths(folder);
    static bool forward = true;
    // The engine holds its paths as QStrings already.
    QStringList first;
    QStringList second;
    for (std::size_t i = 0; i < paths.first.size(); ++i) {
        first << QString::fromStdString(paths.first[i]);
        second << QString::fromStdString(paths.second[i]);
    }
    for (auto _ : state) {
        const QStringList& from = forward ? first : second;
        const QStringList& to = forward ? second : first;
        for (qsizetype i = 0; i < from.size(); ++i) {
            if (!FileSystem::rename(from[i], to[i])) {
                state.SkipWithError("rename failed");
                return;
            }
        }
        forward = !forward;
    }
    state.SetItemsProcessed(state.iterations() * fileCount());
}

Folder& listedFolder() {
    static Folder folder("file_");
    return folder;
}

struct BareEntry {
    std::string name;
    unsigned long long size;
    long long modified;
    unsigned short mode;
};

void BM_ListBareGetdentsStatx(benchmark::State& state) {
    const std::string& path = listedFolder().path();
    std::vector<char> buffer(256 * 1024);
    for (auto _ : state) {
        std::vector<BareEntry> entries;
        const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (;;) {
            const ssize_t filled = ::getdents64(dir, buffer.data(), buffer.size());
            if (filled <= 0) {
                break;
            }
            for (ssize_t offset = 0; offset < filled;) {
                const auto* record = reinterpret_cast<const dirent64*>(buffer.data() + offset);
                offset += record->d_reclen;
                if (record->d_name[0] == '.') {
                    continue;
                }
                struct statx info {};
                if (::statx(dir, record->d_name, AT_NO_AUTOMOUNT,
                            STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME, &info) == 0) {
                    entries.push_back({record->d_name, info.stx_size, info.stx_mtime.tv_sec, info.stx_mode});
                }
            }
        }
        ::close(dir);
        benchmark::DoNotOptimize(entries.data());
        if (entries.size() != static_cast<std::size_t>(fileCount())) {
            state.SkipWithError("wrong count");
        }
    }
    state.SetItemsProcessed(state.iterations() * fileCount());
}

void BM_ListThroughLayer(benchmark::State& state) {
    const QString path = QString::fromStdString(listedFolder().path());
    for (auto _ : state) {
        std::vector<FileSystem::Entry> entries;
        if (!FileSystem::listFolder(path, entries) ||
            entries.size() != static_cast<std::size_t>(fileCount())) {
            state.SkipWithError("listing failed");
        }
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * fileCount());
}

} // namespace

BENCHMARK(BM_RenameBareRenameat2)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_RenameThroughLayer)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_ListBareGetdentsStatx)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListThroughLayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
