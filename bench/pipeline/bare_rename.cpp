// The bare loop: what any renamer has to do at least, as plain system calls.
// It lists a folder with getdents64 and reads every entry with statx (what
// a listing shows: kind, size, time), tests every target name for an
// existing file with one fstatat, and renames every name that starts with
// FROM to TO + the rest of the name with renameat2 (RENAME_NOREPLACE).
//
//   pipeline_bare_rename FOLDER FROM TO [list|check]
//
// "list" stops after the listing, "check" after the existence tests. The
// time of each phase goes to stderr as "list: 12.3 ms" lines, the form
// kaldro_pipeline --timings writes.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

class PhaseClock {
public:
    void phase(const char* name) {
        const auto now = std::chrono::steady_clock::now();
        std::fprintf(stderr, "%s: %.1f ms\n", name,
                     std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

struct Listed {
    std::string name;
    unsigned long long size;
    long long modified;
    unsigned short mode;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: pipeline_bare_rename FOLDER FROM TO [list|check]\n");
        return 2;
    }
    const std::string stopAfter = argc == 5 ? argv[4] : "";
    PhaseClock clock;
    const int dir = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        std::perror(argv[1]);
        return 2;
    }
    const std::string from = argv[2];
    const std::string to = argv[3];
    std::vector<Listed> listed;
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const long filled = ::syscall(SYS_getdents64, dir, buffer.data(), buffer.size());
        if (filled < 0) {
            std::perror("getdents64");
            return 1;
        }
        if (filled == 0)
            break;
        for (long offset = 0; offset < filled;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.data() + offset);
            offset += entry->d_reclen;
            if (entry->d_name[0] == '.' &&
                (entry->d_name[1] == '\0' || (entry->d_name[1] == '.' && entry->d_name[2] == '\0')))
                continue;
            struct statx info {};
            if (::statx(dir, entry->d_name, AT_NO_AUTOMOUNT,
                        STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME, &info) == 0)
                listed.push_back({entry->d_name, info.stx_size, info.stx_mtime.tv_sec, info.stx_mode});
        }
    }
    clock.phase("list");
    if (stopAfter == "list")
        return 0;

    std::vector<std::pair<const std::string*, std::string>> plan;
    for (const Listed& entry : listed) {
        if (S_ISREG(entry.mode) && entry.name.compare(0, from.size(), from) == 0)
            plan.emplace_back(&entry.name, to + entry.name.substr(from.size()));
    }
    int taken = 0;
    for (const auto& [source, target] : plan) {
        struct stat info {};
        if (::fstatat(dir, target.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            ++taken;
    }
    clock.phase("check");
    if (stopAfter == "check") {
        std::printf("%zu planned, %d targets taken\n", plan.size(), taken);
        return taken == 0 ? 0 : 1;
    }
    if (taken != 0) {
        std::printf("%d targets taken\n", taken);
        return 1;
    }

    int failed = 0;
    for (const auto& [source, target] : plan) {
        if (::renameat2(dir, source->c_str(), dir, target.c_str(), RENAME_NOREPLACE) != 0)
            ++failed;
    }
    clock.phase("execute");
    ::close(dir);
    std::printf("%zu renamed, %d failed\n", plan.size() - static_cast<size_t>(failed), failed);
    return failed == 0 ? 0 : 1;
}
