// The bare loop: list a folder with getdents64 and rename every name that
// starts with FROM to TO + the rest of the name with renameat2
// (RENAME_NOREPLACE). What any renamer has to do at least.
//
//   pipeline_bare_rename FOLDER FROM TO

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pipeline_bare_rename FOLDER FROM TO\n");
        return 2;
    }
    const int dir = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        std::perror(argv[1]);
        return 2;
    }
    const std::string from = argv[2];
    const std::string to = argv[3];
    std::vector<std::string> names;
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
            if (std::strncmp(entry->d_name, from.c_str(), from.size()) == 0)
                names.emplace_back(entry->d_name);
        }
    }
    int failed = 0;
    std::string target;
    for (const std::string& name : names) {
        target = to;
        target.append(name, from.size(), std::string::npos);
        if (::renameat2(dir, name.c_str(), dir, target.c_str(), RENAME_NOREPLACE) != 0)
            ++failed;
    }
    ::close(dir);
    std::printf("%zu renamed, %d failed\n", names.size() - static_cast<size_t>(failed), failed);
    return failed == 0 ? 0 : 1;
}
