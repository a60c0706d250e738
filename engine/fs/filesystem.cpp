#include "engine/fs/filesystem.h"

#include "engine/parallel/parallel.h"
#include "engine/text/folding.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <string>

#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace FileSystem {

namespace {

// Owns a file descriptor.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1)
        : m_fd(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and reports the result (a late write error shows up here).
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

Status fail(Error error, int code = 0) {
    return Status{error, code};
}

Status fromErrno(int code) {
    switch (code) {
    case 0:
        return {};
    case ENOENT:
        return fail(Error::NotFound, code);
    case EEXIST:
    case ENOTEMPTY:
        return fail(Error::Exists, code);
    case ENOTDIR:
        return fail(Error::NotFolder, code);
    case EILSEQ:
    case ENAMETOOLONG:
        return fail(Error::InvalidName, code);
    case EOPNOTSUPP:
        return fail(Error::Unsupported, code);
    default:
        return fail(Error::Failed, code);
    }
}

Status lastErrno() {
    return fromErrno(errno);
}

constexpr char16_t EscapeBase = 0xDC00; // a byte b that is not UTF-8 reads as U+DC00 + b

// Writes the bytes the kernel sees for a path that has a byte form (see
// nameBytes, which counts them): UTF-8, with escaped bytes (U+DC80..U+DCFF)
// turned back into the byte they stand for.
void writeBytes(QStringView path, char* out) {
    const qsizetype length = path.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = path[i].unicode();
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
        } else if (unit < 0x800) {
            *out++ = static_cast<char>(0xC0 | (unit >> 6));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit)) {
            const char32_t codePoint = QChar::surrogateToUcs4(unit, path[++i].unicode());
            *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
            *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
        } else if (QChar::isLowSurrogate(unit)) {
            *out++ = static_cast<char>(unit - EscapeBase);
        } else {
            *out++ = static_cast<char>(0xE0 | (unit >> 12));
            *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
}

// Converts a path to the bytes the kernel sees. False for a path that has
// no byte form (NUL, any other lone surrogate).
bool encodePath(QStringView path, std::string& out) {
    const qsizetype bytes = nameBytes(path);
    if (bytes < 0) {
        out.clear();
        return false;
    }
    out.resize(static_cast<std::size_t>(bytes));
    writeBytes(path, out.data());
    return true;
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at bytes[0..available), or 0.
int sequenceLength(const unsigned char* bytes, std::size_t available) {
    const unsigned char lead = bytes[0];
    if (lead >= 0xC2 && lead <= 0xDF) {
        return available >= 2 && isContinuation(bytes[1]) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (available < 3 || !isContinuation(bytes[1]) || !isContinuation(bytes[2])) {
            return 0;
        }
        if ((lead == 0xE0 && bytes[1] < 0xA0) || (lead == 0xED && bytes[1] > 0x9F)) {
            return 0; // overlong, or a surrogate
        }
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (available < 4 || !isContinuation(bytes[1]) || !isContinuation(bytes[2]) ||
            !isContinuation(bytes[3])) {
            return 0;
        }
        if ((lead == 0xF0 && bytes[1] < 0x90) || (lead == 0xF4 && bytes[1] > 0x8F)) {
            return 0; // overlong, or beyond U+10FFFF
        }
        return 4;
    }
    return 0;
}

// Decodes a name from disk; bytes that are not valid UTF-8 become escapes.
QString decodeName(const char* name, std::size_t length, bool& invalid) {
    invalid = false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    std::size_t ascii = 0;
    while (ascii < length && bytes[ascii] < 0x80) {
        ++ascii;
    }
    if (ascii == length) {
        return QString::fromLatin1(name, static_cast<qsizetype>(length));
    }
    // Every sequence gives at most as many units as it has bytes.
    QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    char16_t* const begin = out;
    for (std::size_t i = 0; i < ascii; ++i) {
        *out++ = bytes[i];
    }
    std::size_t i = ascii;
    while (i < length) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            *out++ = lead;
            ++i;
            continue;
        }
        const int count = sequenceLength(bytes + i, length - i);
        if (count == 0) {
            *out++ = static_cast<char16_t>(EscapeBase + lead);
            invalid = true;
            ++i;
        } else if (count == 2) {
            *out++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
        } else if (count == 3) {
            *out++ = static_cast<char16_t>(((lead & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) |
                                           (bytes[i + 2] & 0x3F));
        } else {
            const char32_t codePoint = ((lead & 0x07) << 18) | ((bytes[i + 1] & 0x3F) << 12) |
                                       ((bytes[i + 2] & 0x3F) << 6) | (bytes[i + 3] & 0x3F);
            *out++ = QChar::highSurrogate(codePoint);
            *out++ = QChar::lowSurrogate(codePoint);
        }
        if (count > 0) {
            i += static_cast<std::size_t>(count);
        }
    }
    text.truncate(out - begin);
    return text;
}

// The last component of an encoded path.
const char* lastComponent(const std::string& path) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') {
        --end;
    }
    const std::size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

QStringView lastComponent(QStringView path) {
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

Time toTime(const struct statx_timestamp& stamp) {
    return Time{stamp.tv_sec, static_cast<qint32>(stamp.tv_nsec)};
}

constexpr unsigned ListMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;

int statPath(const char* path, unsigned mask, struct statx& info, bool follow = true) {
    const int flags = AT_NO_AUTOMOUNT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
    return ::statx(AT_FDCWD, path, flags, mask, &info);
}

// The FAT attribute bits of an open file, when it lies on a FAT file system.
std::optional<quint32> fatAttributes(int fd) {
    quint32 attributes = 0;
    if (::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) != 0) {
        return std::nullopt;
    }
    return attributes;
}

// Opens a regular file or folder only to ask about its FAT attributes; other
// kinds (devices, FIFOs) are never opened.
UniqueFd openForAttributes(const char* path, mode_t mode) {
    if (!S_ISREG(mode) && !S_ISDIR(mode)) {
        return UniqueFd();
    }
    return UniqueFd(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

// Each of our attribute bits and the FAT bit that stands for it.
struct FatBitPair {
    quint8 bit;
    quint32 fat;
};
constexpr std::array<FatBitPair, 4> fatBitPairs{{
    {System, ATTR_SYS},
    {Hidden, ATTR_HIDDEN},
    {ReadOnly, ATTR_RO},
    {Archive, ATTR_ARCH},
}};

quint8 fromFatBits(quint32 fat) {
    quint8 bits = 0;
    for (const FatBitPair& pair : fatBitPairs) {
        if (fat & pair.fat) {
            bits |= pair.bit;
        }
    }
    return bits;
}

quint32 toFatBits(quint32 current, quint8 bits) {
    quint32 fat = current & ~quint32(ATTR_SYS | ATTR_HIDDEN | ATTR_RO | ATTR_ARCH);
    for (const FatBitPair& pair : fatBitPairs) {
        if (bits & pair.bit) {
            fat |= pair.fat;
        }
    }
    return fat;
}

// Attribute bits outside FAT: R from the permission bits, H from the name.
quint8 plainAttributes(mode_t mode, bool leadingDot) {
    quint8 bits = 0;
    if (leadingDot) {
        bits |= Hidden;
    }
    if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        bits |= ReadOnly;
    }
    return bits;
}

// Formats local times, remembering the last seconds it formatted: entries
// of one folder often share a few modification seconds, and entries that
// share one share its text.
class LocalTimeFormatter {
public:
    QString format(qint64 seconds) {
        for (const Formatted& known : m_known) {
            if (known.valid && known.seconds == seconds) {
                return known.text;
            }
        }
        Formatted& slot = m_known[m_next];
        m_next = (m_next + 1) % m_known.size();
        slot = Formatted{seconds, formatLocalTime(Time{seconds, 0}), true};
        return slot.text;
    }

private:
    struct Formatted {
        qint64 seconds = 0;
        QString text;
        bool valid = false;
    };
    std::array<Formatted, 8> m_known;
    std::size_t m_next = 0;
};

// Renames without replacing; returns 0 or an errno value (EEXIST when the
// target name is taken). Where the file system does not know
// RENAME_NOREPLACE, a file is linked to its new name and then unlinked (the
// link fails on an existing name), and a folder, or a file on a file system
// without hard links, is renamed after checking that the target is free.
int renameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    const int code = errno;
    if (code != EINVAL && code != ENOSYS && code != EOPNOTSUPP) {
        return code;
    }
    struct stat source {};
    if (::lstat(from, &source) != 0) {
        return errno;
    }
    if (!S_ISDIR(source.st_mode)) {
        if (::link(from, to) == 0) {
            if (::unlink(from) == 0) {
                return 0;
            }
            const int unlinkError = errno;
            ::unlink(to);
            return unlinkError;
        }
        const int linkError = errno;
        if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != EMLINK && linkError != ENOSYS) {
            return linkError;
        }
    }
    struct stat target {};
    if (::lstat(to, &target) == 0) {
        return EEXIST;
    }
    if (errno != ENOENT) {
        return errno;
    }
    return ::rename(from, to) == 0 ? 0 : errno;
}

bool sameFile(const char* a, const char* b) {
    struct stat first {};
    struct stat second {};
    return ::lstat(a, &first) == 0 && ::lstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The target names the source itself (a case-insensitive file system, or a
// second hard link): move the source aside, then to the target name. When
// the target turns out to be a different name of its own, it stays and the
// source gets its name back.
Status renameThroughTemporary(const std::string& from, const std::string& to) {
    const std::size_t slash = from.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : from.substr(0, slash + 1);
    for (int attempt = 0; attempt < 8; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".~kaldro%08x~", QRandomGenerator::global()->generate());
        const std::string temporary = folder + suffix;
        const int code = renameNoReplace(from.c_str(), temporary.c_str());
        if (code == EEXIST) {
            continue;
        }
        if (code != 0) {
            return fromErrno(code);
        }
        const int second = renameNoReplace(temporary.c_str(), to.c_str());
        if (second == 0) {
            return {};
        }
        renameNoReplace(temporary.c_str(), from.c_str());
        return fromErrno(second);
    }
    return fail(Error::Exists, EEXIST);
}

Status statTimes(const char* path, struct statx& info) {
    return statPath(path, STATX_ATIME | STATX_MTIME | STATX_BTIME | STATX_MODE | STATX_TYPE, info) == 0
               ? Status{}
               : lastErrno();
}

bool onFat(const char* path, mode_t mode) {
    const UniqueFd fd = openForAttributes(path, mode);
    return fd.valid() && fatAttributes(fd.get()).has_value();
}

Status readAttributesEncoded(const std::string& path, quint8& attributes) {
    struct statx info {};
    if (statPath(path.c_str(), STATX_TYPE | STATX_MODE, info) != 0) {
        return lastErrno();
    }
    const bool leadingDot = lastComponent(path)[0] == '.';
    attributes = plainAttributes(info.stx_mode, leadingDot);
    const UniqueFd fd = openForAttributes(path.c_str(), info.stx_mode);
    if (fd.valid()) {
        if (const auto fat = fatAttributes(fd.get())) {
            attributes = fromFatBits(*fat) | (leadingDot ? Hidden : 0);
        }
    }
    return {};
}

// The process's umask. The kernel tells it in /proc without changing it;
// umask() can only read it by setting it, which for a moment would also
// apply to files that other threads create.
mode_t processUmask() {
    const UniqueFd fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    if (fd.valid()) {
        std::array<char, 4096> buffer{};
        const ssize_t count = ::read(fd.get(), buffer.data(), buffer.size() - 1);
        if (count > 0) {
            if (const char* line = std::strstr(buffer.data(), "\nUmask:")) {
                return static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8)) & 0777;
            }
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// R is the absence of every write bit. Setting it clears them; clearing it
// gives write permission back to the classes that may read (the bits that
// setting R took from a file made readable and writable alike), less the
// umask, as a new file would get them; the owner's at least, so that R is
// gone.
Status changeMode(const char* path, mode_t mode, bool readOnly) {
    constexpr mode_t writeBits = S_IWUSR | S_IWGRP | S_IWOTH;
    const bool isReadOnly = (mode & writeBits) == 0;
    if (readOnly == isReadOnly) {
        return {};
    }
    const mode_t permissions = mode & 07777;
    mode_t wanted = permissions & ~writeBits;
    if (!readOnly) {
        const mode_t readable = (permissions & (S_IRUSR | S_IRGRP | S_IROTH)) >> 1;
        const mode_t granted = readable & ~processUmask();
        wanted |= granted != 0 ? granted : S_IWUSR;
    }
    return ::chmod(path, wanted) == 0 ? Status{} : lastErrno();
}

// Reads every record of a folder with getdents64 and hands each to `each`,
// into the buffer `nextBuffer()` gives for each read. False when the folder
// could not be read to its end (errno tells why).
template <typename NextBuffer, typename Each>
bool readRecordsInto(int dir, NextBuffer&& nextBuffer, Each&& each) {
    for (;;) {
        std::vector<char>& buffer = nextBuffer();
        const ssize_t filled = ::getdents64(dir, buffer.data(), buffer.size());
        if (filled < 0) {
            return false;
        }
        if (filled == 0) {
            return true;
        }
        for (ssize_t offset = 0; offset < filled;) {
            const auto* record = reinterpret_cast<const struct dirent64*>(buffer.data() + offset);
            offset += record->d_reclen;
            each(*record);
        }
    }
}

// The names of one folder, read with getdents64: a set of byte strings for
// membership tests. The names are copied one after another, each ended by
// its NUL, into blocks of their own (a name never crosses a block), and the
// table refers to them by block and offset: a folder of a million names
// keeps some 13 bytes of text and 8 of table for each.
class FolderNames {
public:
    // False when the folder could not be read to its end, or holds more
    // names than the table can refer to.
    bool read(int dir) {
        std::vector<char> buffer(256 * 1024);
        std::size_t count = 0;
        bool fits = true;
        const bool complete = readRecordsInto(
            dir, [&buffer]() -> std::vector<char>& { return buffer; },
            [&](const struct dirent64& record) {
                const std::size_t length = std::strlen(record.d_name) + 1;
                if (blocks_.empty() || blocks_.back().used + length > BlockSize) {
                    if (blocks_.size() == MaxBlocks) {
                        fits = false;
                        return;
                    }
                    blocks_.push_back({std::make_unique_for_overwrite<char[]>(BlockSize), 0});
                }
                Block& block = blocks_.back();
                std::memcpy(block.bytes.get() + block.used, record.d_name, length);
                block.used += length;
                ++count;
            });
        if (!complete || !fits) {
            return false;
        }
        // Open addressing over a power of two at most half full; a slot
        // holds a name's reference + 1, 0 when free.
        std::size_t size = 16;
        while (size < count * 2) {
            size *= 2;
        }
        slots_.assign(size, 0);
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            const Block& block = blocks_[b];
            for (std::size_t offset = 0; offset < block.used;) {
                const std::string_view name(block.bytes.get() + offset);
                std::size_t slot = std::hash<std::string_view>()(name) & (size - 1);
                while (slots_[slot] != 0) {
                    slot = (slot + 1) & (size - 1);
                }
                slots_[slot] = static_cast<quint32>((b << OffsetBits) | offset) + 1;
                offset += name.size() + 1;
            }
        }
        return true;
    }

    bool contains(std::string_view name) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = std::hash<std::string_view>()(name) & mask; slots_[slot] != 0;
             slot = (slot + 1) & mask) {
            const quint32 reference = slots_[slot] - 1;
            const char* bytes = blocks_[reference >> OffsetBits].bytes.get() + (reference & (BlockSize - 1));
            if (std::string_view(bytes) == name) {
                return true;
            }
        }
        return false;
    }

private:
    static constexpr unsigned OffsetBits = 20;
    static constexpr std::size_t BlockSize = std::size_t{1} << OffsetBits;
    // Every reference + 1 fits the table's 32 bits.
    static constexpr std::size_t MaxBlocks = (std::size_t{1} << (32 - OffsetBits)) - 1;

    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t used; // the names in it, one after another
    };
    std::vector<Block> blocks_;
    std::vector<quint32> slots_;
};

// Whether the names of an open folder are told apart by letter case, so
// that a name read from it answers exactly what a lookup would. File
// systems that can fold case (FAT, NTFS, network shares, and folders of
// ext4, F2FS or tmpfs marked to fold) answer no.
bool foldsNoCase(int dir) {
    struct statfs info {};
    if (::fstatfs(dir, &info) != 0) {
        return false;
    }
    const auto type = static_cast<unsigned long>(info.f_type);
    if (type == XFS_SUPER_MAGIC || type == BTRFS_SUPER_MAGIC) {
        return true;
    }
    if (type != EXT4_SUPER_MAGIC && type != F2FS_SUPER_MAGIC && type != TMPFS_MAGIC) {
        return false;
    }
    int flags = 0;
    if (::ioctl(dir, FS_IOC_GETFLAGS, &flags) != 0) {
        // A tmpfs without folder flags has no folding either.
        return type == TMPFS_MAGIC && (errno == ENOTTY || errno == EOPNOTSUPP);
    }
    return (flags & FS_CASEFOLD_FL) == 0;
}

// Reads one listed entry: kind, size and time through a link (a dangling
// link, or one we may not follow, as itself), and its attribute bits (their
// text is shared by many entries, and the caller gives it to them).
// False when the entry is gone or cannot be examined.
bool readEntry(int dir, const char* name, unsigned char type, bool fat, LocalTimeFormatter& formatter,
               Entry& entry, quint8& attributes) {
    bool isLink = type == DT_LNK;
    struct statx info {};
    if (type == DT_UNKNOWN) {
        if (::statx(dir, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &info) != 0) {
            return false;
        }
        isLink = S_ISLNK(info.stx_mode);
    }
    if (::statx(dir, name, AT_NO_AUTOMOUNT, ListMask, &info) != 0) {
        const int code = errno;
        if (code == ENOENT && !isLink) {
            return false; // removed while listing
        }
        // A dangling link, or an entry we may not examine: list it as itself.
        if (::statx(dir, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, ListMask, &info) != 0) {
            return false;
        }
    }
    entry.name = decodeName(name, std::strlen(name), entry.invalidName);
    entry.isFolder = S_ISDIR(info.stx_mode);
    entry.isLink = isLink;
    entry.size = entry.isFolder ? 0 : static_cast<qint64>(info.stx_size);
    entry.modified = toTime(info.stx_mtime);
    entry.modifiedText = formatter.format(entry.modified.seconds);
    attributes = plainAttributes(info.stx_mode, name[0] == '.');
    if (fat && (S_ISREG(info.stx_mode) || S_ISDIR(info.stx_mode))) {
        const UniqueFd fd(::openat(dir, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.valid()) {
            if (const auto bits = fatAttributes(fd.get())) {
                attributes = fromFatBits(*bits) | (name[0] == '.' ? Hidden : 0);
            }
        }
    }
    return true;
}

// A listed name in the sort: the first sixteen units of its case-folded
// form packed into two numbers (ASCII only: `valid` tells how many units
// they hold before the first one that is not ASCII), and the entry.
struct SortItem {
    quint64 key[2] = {0, 0};
    quint32 valid = 0;
    quint32 index = 0;
};

SortItem sortItem(QStringView name, quint32 index) {
    SortItem item;
    item.index = index;
    item.valid = 16;
    for (qsizetype i = 0; i < 16; ++i) {
        char16_t unit = i < name.size() ? name[i].unicode() : 0;
        if (unit >= 0x80) {
            item.valid = static_cast<quint32>(i);
            break;
        }
        if (unit >= u'A' && unit <= u'Z') {
            unit += u'a' - u'A';
        }
        item.key[i / 8] |= quint64(unit) << (56 - 8 * (i % 8));
    }
    return item;
}

// The listing order: case-folded names, then the names' units. The packed
// units decide where they differ within what both items hold; past that
// the names are compared from where the packed units agree.
bool sortsBefore(const SortItem& a, const SortItem& b, const QString& nameA, const QString& nameB) {
    const quint32 valid = std::min(a.valid, b.valid);
    quint32 differing = 16;
    for (int word = 0; word < 2; ++word) {
        if (a.key[word] != b.key[word]) {
            differing = static_cast<quint32>(8 * word + __builtin_clzll(a.key[word] ^ b.key[word]) / 8);
            if (differing < valid) {
                return a.key[word] < b.key[word];
            }
            break;
        }
    }
    const qsizetype same =
        std::min<qsizetype>({qsizetype(std::min(valid, differing)), nameA.size(), nameB.size()});
    const int byFolded = CompareCaseFolded(QStringView(nameA).mid(same), QStringView(nameB).mid(same));
    if (byFolded != 0) {
        return byFolded < 0;
    }
    return QStringView(nameA).compare(QStringView(nameB)) < 0;
}

} // namespace

QString formatLocalTime(Time time) {
    const time_t seconds = static_cast<time_t>(time.seconds);
    struct tm local {};
    if (!::localtime_r(&seconds, &local)) {
        return QString();
    }
    const int year = local.tm_year + 1900;
    if (year < 0 || year > 9999) {
        char text[64];
        std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", year, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        return QString::fromLatin1(text);
    }
    std::array<char16_t, 19> text{};
    auto put = [&text](int position, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            text[position + i] = static_cast<char16_t>(u'0' + value % 10);
            value /= 10;
        }
    };
    put(0, year, 4);
    text[4] = u'/';
    put(5, local.tm_mon + 1, 2);
    text[7] = u'/';
    put(8, local.tm_mday, 2);
    text[10] = u' ';
    put(11, local.tm_hour, 2);
    text[13] = u':';
    put(14, local.tm_min, 2);
    text[16] = u':';
    put(17, local.tm_sec, 2);
    return QString(reinterpret_cast<const QChar*>(text.data()), text.size());
}

std::optional<Time> parseLocalTime(QStringView text) {
    if (text.size() < 19) {
        return std::nullopt;
    }
    auto number = [text](int position, int digits) -> int {
        int value = 0;
        for (int i = 0; i < digits; ++i) {
            const char16_t unit = text[position + i].unicode();
            if (unit < u'0' || unit > u'9') {
                return -1;
            }
            value = value * 10 + (unit - u'0');
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const time_t seconds = ::mktime(&local);
    // mktime moves a day past the month's end into the next month: not a date.
    if (local.tm_year != year - 1900 || local.tm_mon != month - 1 || local.tm_mday != day) {
        return std::nullopt;
    }
    return Time{static_cast<qint64>(seconds), 0};
}

QString attributeText(quint8 attributes) {
    // The sixteen texts are shared, so a listing allocates none of them.
    static const std::array<QString, 16> texts = [] {
        std::array<QString, 16> all;
        for (int bits = 0; bits < 16; ++bits) {
            all[bits] = QString(bits & System ? u'S' : u'-') + QChar(bits & Hidden ? u'H' : u'-') +
                        QChar(bits & ReadOnly ? u'R' : u'-') + QChar(bits & Archive ? u'A' : u'-');
        }
        return all;
    }();
    return texts[attributes & 0x0F];
}

quint8 attributesFromText(QStringView text) {
    static constexpr char16_t letters[] = {u'S', u'H', u'R', u'A'};
    static constexpr quint8 bits[] = {System, Hidden, ReadOnly, Archive};
    quint8 attributes = 0;
    for (qsizetype i = 0; i < 4 && i < text.size(); ++i) {
        if (text[i] == QChar(letters[i])) {
            attributes |= bits[i];
        }
    }
    return attributes;
}

// The entries read from a run of consecutive records of a folder, sorted
// among themselves.
struct ListedBatch {
    std::string names;                // each name ended by its NUL
    std::vector<quint32> starts;      // where each name starts in `names`
    std::vector<unsigned char> types; // each name's d_type
    std::vector<Entry> found;
    std::vector<SortItem> items; // indices into `found`
};

FolderEntries::~FolderEntries() {
    clear();
}

FolderEntries& FolderEntries::operator=(FolderEntries&& other) noexcept {
    if (this != &other) {
        clear();
        blocks_ = std::move(other.blocks_);
        ordered_ = std::move(other.ordered_);
    }
    return *this;
}

void FolderEntries::clear() {
    ordered_ = {};
    // The blocks were made on the helpers, and freeing them gives memory
    // back to the system a piece at a time: that is done on several threads
    // too.
    ForEachChunk(blocks_.size(), 1, [this](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            std::vector<Entry>().swap(blocks_[k]);
    });
    blocks_.clear();
}

Status readFolder(const QString& folder, FolderEntries& entries) {
    entries.clear();
    std::string path;
    if (!encodePath(folder, path)) {
        return fail(Error::InvalidName);
    }
    const UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        return lastErrno();
    }
    const bool fat = fatAttributes(dir.get()).has_value();

    // The names are read in the calling thread, through one buffer, and
    // copied into their batch; every batch of them is examined (statx) and
    // sorted by a helper while the next is read. Each batch is touched only
    // by the job that reads it.
    constexpr std::size_t Batch = 2048;
    std::vector<char> buffer(256 * 1024);
    std::deque<ListedBatch> batches;
    const auto readBatch = [&dir, fat](ListedBatch& batch) {
        const std::size_t count = batch.starts.size();
        batch.found.resize(count);
        batch.items.resize(count);
        LocalTimeFormatter formatter;
        // The attribute texts are shared by the entries; each batch shares
        // copies of its own, so that the threads do not all count
        // references on the same few texts.
        std::array<QString, 16> texts;
        std::size_t end = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // An entry removed while listing leaves no gap.
            quint8 attributes = 0;
            Entry& entry = batch.found[end];
            if (readEntry(dir.get(), batch.names.data() + batch.starts[i], batch.types[i], fat, formatter,
                          entry, attributes)) {
                QString& text = texts[attributes & 0x0F];
                if (text.isNull()) {
                    const QString shared = attributeText(attributes);
                    text = QString(shared.constData(), shared.size());
                }
                entry.attributes = text;
                batch.items[end] = sortItem(entry.name, static_cast<quint32>(end));
                ++end;
            }
        }
        batch.found.resize(end);
        batch.items.resize(end);
        std::sort(batch.items.begin(), batch.items.end(), [&batch](const SortItem& a, const SortItem& b) {
            return sortsBefore(a, b, batch.found[a.index].name, batch.found[b.index].name);
        });
    };
    {
        JobStream jobs;
        const auto newBatch = [&batches] {
            ListedBatch& batch = batches.emplace_back();
            batch.names.reserve(Batch * 16);
            batch.starts.reserve(Batch);
            batch.types.reserve(Batch);
        };
        newBatch();
        const auto sameBuffer = [&buffer]() -> std::vector<char>& { return buffer; };
        const bool read = readRecordsInto(dir.get(), sameBuffer, [&](const struct dirent64& record) {
            const char* name = record.d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                return;
            }
            ListedBatch& batch = batches.back();
            batch.starts.push_back(static_cast<quint32>(batch.names.size()));
            batch.names.append(name, std::strlen(name) + 1);
            batch.types.push_back(record.d_type);
            if (batch.starts.size() == Batch) {
                jobs.add([&readBatch, &batch] { readBatch(batch); });
                newBatch();
            }
        });
        if (!read) {
            const Status failed = lastErrno();
            jobs.finish();
            return failed;
        }
        jobs.add([&readBatch, &batch = batches.back()] { readBatch(batch); });
        jobs.finish();
    }

    // Case-folded order, ties broken by the units of the names: the sorted
    // batches are merged, and the entries are then put in their order by
    // reference. An item's index counts the entries of all batches.
    std::vector<std::size_t> starts(batches.size() + 1, 0);
    for (std::size_t b = 0; b < batches.size(); ++b) {
        starts[b + 1] = starts[b] + batches[b].found.size();
    }
    const std::size_t total = starts.back();
    std::vector<Entry*> found(total);
    std::vector<SortItem> items(total);
    std::vector<std::pair<std::size_t, std::size_t>> parts(batches.size());
    ForEachChunk(batches.size(), 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t b = from; b < to; ++b) {
            ListedBatch& batch = batches[b];
            for (std::size_t i = 0; i < batch.found.size(); ++i) {
                found[starts[b] + i] = &batch.found[i];
                SortItem item = batch.items[i];
                item.index += static_cast<quint32>(starts[b]);
                items[starts[b] + i] = item;
            }
            parts[b] = {starts[b], starts[b + 1]};
        }
    });
    MergeSortedRuns(items, std::move(parts), [&found](const SortItem& a, const SortItem& b) {
        return sortsBefore(a, b, found[a.index]->name, found[b.index]->name);
    });
    std::vector<Entry*> ordered(total);
    ForEachChunk(total, 16384, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            ordered[k] = found[items[k].index];
        }
    });
    entries.ordered_ = std::move(ordered);
    entries.blocks_.reserve(batches.size());
    for (ListedBatch& batch : batches) {
        // Moving a block keeps its entries where they are.
        entries.blocks_.push_back(std::move(batch.found));
    }
    ForEachChunk(batches.size(), 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            batches[k] = ListedBatch();
        }
    });
    return {};
}

Status listFolder(const QString& folder, std::vector<Entry>& entries) {
    entries.clear();
    FolderEntries read;
    if (const Status status = readFolder(folder, read); !status) {
        return status;
    }
    const std::vector<Entry*>& ordered = read.ordered();
    std::vector<Entry> sorted(ordered.size());
    ForEachChunk(ordered.size(), 2048, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            sorted[k] = std::move(*ordered[k]);
        }
    });
    entries = std::move(sorted);
    return {};
}

bool exists(const QString& path) {
    std::string encoded;
    struct stat info {};
    return encodePath(path, encoded) && ::lstat(encoded.c_str(), &info) == 0;
}

std::vector<bool> existing(const std::vector<QString>& paths) {
    return existing(std::vector<QStringView>(paths.begin(), paths.end()));
}

std::vector<bool> existing(const std::vector<QStringView>& paths) {
    return existing(paths.size(), [&paths](std::size_t i) { return paths[i]; });
}

std::vector<bool> existing(std::size_t count, const std::function<QStringView(std::size_t)>& pathAt) {
    // Paths are encoded and looked up in chunks of this many, on several
    // threads. What is kept for each path is kept small: a large check asks
    // about a million of them.
    constexpr std::size_t Chunk = 4096;
    // Each path's folder part ends at its last "/"; the paths of one folder
    // mostly come one after another.
    std::vector<qint32> slashes(count);
    ForEachChunk(count, Chunk, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            slashes[i] = static_cast<qint32>(pathAt(i).lastIndexOf(u'/'));
        }
    });
    // A folder paths are asked about, as opened and read.
    struct Folder {
        QStringView path;
        std::vector<quint32> members;
        bool encodable = true;
        int openError = 0; // 0 when open
        std::optional<UniqueFd> dir;
        bool listed = false; // its names answer for its members
        FolderNames names;
    };
    std::deque<Folder> folders;
    {
        QHash<QStringView, Folder*> byPath;
        Folder* last = nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            const qsizetype slash = slashes[i];
            const QStringView folder = slash < 0    ? QStringView(u".")
                                       : slash == 0 ? QStringView(u"/")
                                                    : pathAt(i).left(slash);
            if (!last || folder != last->path) {
                Folder*& found = byPath[folder];
                if (!found) {
                    found = &folders.emplace_back();
                    found->path = folder;
                }
                last = found;
            }
            last->members.push_back(static_cast<quint32>(i));
        }
    }
    // The folders are opened and read on a helper thread while the names
    // are encoded. Reading a name costs a small part of a lookup: a folder
    // is read when it holds not too many names for each one asked about.
    const auto open = [&folders] {
        std::string encoded;
        for (Folder& folder : folders) {
            folder.encodable = encodePath(folder.path, encoded);
            if (!folder.encodable) {
                continue;
            }
            const UniqueFd& dir =
                folder.dir.emplace(::open(encoded.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!dir.valid()) {
                folder.openError = errno;
                continue;
            }
            struct stat info {};
            const bool many = ::fstat(dir.get(), &info) == 0 &&
                              static_cast<std::size_t>(info.st_size) / 32 <= folder.members.size() * 4;
            folder.listed = many && foldsNoCase(dir.get()) && folder.names.read(dir.get());
        }
    };
    std::future<void> opened = RunAhead(open);
    // The encoded names one after another, each ended by a NUL (which no
    // name holds), and where each starts; npos for a name that has no byte
    // form (nothing can have that name). The bytes of each name are counted
    // first, into its place, then written.
    const auto nameOf = [&](std::size_t i) { return pathAt(i).mid(slashes[i] + 1); };
    std::vector<std::size_t> starts(count);
    ForEachChunk(count, Chunk, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const qsizetype length = nameBytes(nameOf(i));
            starts[i] = length < 0 ? std::string::npos : static_cast<std::size_t>(length);
        }
    });
    std::size_t total = 0;
    for (std::size_t& start : starts) {
        if (start != std::string::npos) {
            const std::size_t length = start;
            start = total;
            total += length + 1;
        }
    }
    std::string bytes(total, '\0');
    ForEachChunk(count, Chunk, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (starts[i] != std::string::npos) {
                writeBytes(nameOf(i), bytes.data() + starts[i]);
            }
        }
    });
    opened.get();
    // One flag a byte: the lookups of one folder write theirs from several
    // threads.
    std::vector<char> found(count, 0);
    for (const Folder& folder : folders) {
        if (!folder.encodable || folder.openError == ENOENT || folder.openError == ENOTDIR) {
            continue; // no folder, no names in it
        }
        if (folder.openError != 0) {
            for (const std::size_t i : folder.members) {
                std::string path;
                struct stat info {};
                found[i] = encodePath(pathAt(i), path) && ::lstat(path.c_str(), &info) == 0;
            }
            continue;
        }
        ForEachChunk(folder.members.size(), Chunk, [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                const std::size_t i = folder.members[k];
                if (starts[i] == std::string::npos) {
                    continue;
                }
                const std::string_view name(bytes.c_str() + starts[i]);
                if (name.empty()) {
                    found[i] = true; // the folder itself
                } else if (folder.listed && name != "." && name != "..") {
                    found[i] = folder.names.contains(name);
                } else {
                    struct stat info {};
                    found[i] = ::fstatat(folder.dir->get(), bytes.c_str() + starts[i], &info,
                                         AT_SYMLINK_NOFOLLOW) == 0;
                }
            }
        });
    }
    return std::vector<bool>(found.begin(), found.end());
}

std::vector<std::size_t> readOrder(const QString& folder, const std::vector<QStringView>& names,
                                   const std::function<void()>& pause) {
    const std::size_t count = names.size();
    std::vector<std::size_t> order;
    const auto ownOrder = [&order, count] {
        order.resize(count);
        std::iota(order.begin(), order.end(), std::size_t(0));
        return std::move(order);
    };
    std::string encoded;
    if (count == 0 || !encodePath(folder, encoded)) {
        return ownOrder();
    }
    const UniqueFd dir(::open(encoded.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    // Reading a folder that holds far more names than asked about would
    // cost more than the order saves (a record takes some 32 bytes).
    if (!dir.valid() || ::fstat(dir.get(), &info) != 0 ||
        static_cast<std::size_t>(info.st_size) / 32 > count * 4) {
        return ownOrder();
    }
    // Calls pause once every this many names. The large buffers below are
    // filled as the loops go, not cleared up front: first touching fresh
    // memory is a large part of the cost, and is spread between the pauses.
    constexpr std::size_t PauseEvery = 4096;

    // The names' bytes one after another in one buffer; name i is
    // bytes[starts[i], starts[i + 1]). A name without a byte form is empty:
    // no folder holds it.
    // Each name's bytes are counted, then written, in a few threads.
    const auto forEachName = [&](const auto& each) {
        constexpr std::size_t Block = PauseEvery * 16;
        for (std::size_t first = 0; first < count; first += Block) {
            ForEachChunk(std::min(Block, count - first), 1024, [&](std::size_t from, std::size_t to) {
                for (std::size_t i = first + from; i < first + to; ++i) {
                    each(i);
                }
            });
            pause();
        }
    };
    const auto starts = std::make_unique_for_overwrite<std::size_t[]>(count + 1);
    starts[0] = 0;
    forEachName([&](std::size_t i) {
        starts[i + 1] = static_cast<std::size_t>(std::max<qsizetype>(nameBytes(names[i]), 0));
    });
    for (std::size_t i = 0; i < count; ++i) {
        starts[i + 1] += starts[i];
    }
    const auto bytes = std::make_unique_for_overwrite<char[]>(starts[count]);
    forEachName([&](std::size_t i) { writeBytes(names[i], bytes.get() + starts[i]); });
    const auto nameAt = [&](std::size_t i) {
        return std::string_view(bytes.get() + starts[i], starts[i + 1] - starts[i]);
    };
    // An open-addressed table of the names over a power of two at most half
    // full; a slot holds a name's place + 1, 0 when free. Of a name given
    // more than once the table holds the first place, and `nextSame` links
    // each place to the next one of the same name.
    std::size_t size = 16;
    while (size < count * 2) {
        size *= 2;
    }
    const std::size_t mask = size - 1;
    const auto table = std::make_unique_for_overwrite<quint32[]>(size);
    for (std::size_t from = 0; from < size; from += PauseEvery * 4) {
        std::fill_n(table.get() + from, std::min(PauseEvery * 4, size - from), 0);
        pause();
    }
    constexpr quint32 NoNext = std::numeric_limits<quint32>::max();
    std::vector<quint32> nextSame;
    const auto slotOf = [&](std::string_view name) {
        std::size_t slot = std::hash<std::string_view>()(name) & mask;
        while (table[slot] != 0 && nameAt(table[slot] - 1) != name) {
            slot = (slot + 1) & mask;
        }
        return slot;
    };
    // From the last place to the first, so that each name ends up with its
    // first place in the table and its later ones linked in order.
    for (std::size_t i = count; i-- > 0;) {
        if (i % PauseEvery == 0) {
            pause();
        }
        if (starts[i + 1] == starts[i]) {
            continue;
        }
        const std::size_t slot = slotOf(nameAt(i));
        if (table[slot] != 0) {
            if (nextSame.empty()) {
                nextSame.assign(count, NoNext);
            }
            nextSame[i] = table[slot] - 1;
        }
        table[slot] = static_cast<quint32>(i + 1);
    }
    pause();

    // The folder's names stream through the table: each name asked about
    // takes the next place in the order as the folder gives it. The names
    // of one read are looked up in a few threads, before the buffer is
    // handed out for the next read (the last read finds nothing more).
    order.reserve(count);
    std::vector<char> placed(count, 0);
    std::vector<char> buffer(256 * 1024);
    std::vector<const char*> read;
    std::vector<quint32> found;
    const auto placeRead = [&] {
        found.resize(read.size());
        ForEachChunk(read.size(), 1024, [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                found[k] = table[slotOf(std::string_view(read[k]))];
            }
        });
        for (quint32 i : found) {
            while (i != 0) {
                const quint32 place = i - 1;
                order.push_back(place);
                placed[place] = 1;
                i = nextSame.empty() || nextSame[place] == NoNext ? 0 : nextSame[place] + 1;
            }
        }
        read.clear();
        pause();
    };
    const bool complete = readRecordsInto(
        dir.get(),
        [&]() -> std::vector<char>& {
            placeRead();
            return buffer;
        },
        [&read](const struct dirent64& record) { read.push_back(record.d_name); });
    if (!complete) {
        return ownOrder();
    }
    // Names the folder did not give keep their order after the others.
    for (std::size_t i = 0; i < count; ++i) {
        if (!placed[i]) {
            order.push_back(i);
        }
    }
    return order;
}

bool isFolder(const QString& path) {
    std::string encoded;
    struct stat info {};
    return encodePath(path, encoded) && ::stat(encoded.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isEncodableName(QStringView name) {
    if (name.isEmpty()) {
        return false;
    }
    const qsizetype length = name.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = name[i].unicode();
        if (unit == 0) {
            return false;
        }
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 >= length || !QChar::isLowSurrogate(name[i + 1].unicode())) {
                return false;
            }
            ++i;
        } else if (QChar::isLowSurrogate(unit)) {
            return false;
        }
    }
    return true;
}

qsizetype nameBytes(QStringView name) {
    // Counted as writeBytes writes them.
    qsizetype bytes = 0;
    const qsizetype length = name.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = name[i].unicode();
        if (unit == 0) {
            return -1;
        }
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(unit)) {
            if (i + 1 >= length || !QChar::isLowSurrogate(name[i + 1].unicode())) {
                return -1;
            }
            ++i;
            bytes += 4;
        } else if (QChar::isLowSurrogate(unit)) {
            if (unit < EscapeBase + 0x80 || unit > EscapeBase + 0xFF) {
                return -1;
            }
            bytes += 1;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

Status createFolder(const QString& path) {
    std::string encoded;
    if (!isEncodableName(lastComponent(QStringView(path))) || !encodePath(path, encoded)) {
        return fail(Error::InvalidName);
    }
    return ::mkdir(encoded.c_str(), 0777) == 0 ? Status{} : lastErrno();
}

Status createFolderPath(const QString& path) {
    std::string encoded;
    if (!encodePath(path, encoded) || encoded.empty()) {
        return fail(Error::InvalidName);
    }
    while (encoded.size() > 1 && encoded.back() == '/') {
        encoded.pop_back();
    }
    struct stat info {};
    if (::stat(encoded.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? Status{} : fail(Error::NotFolder, ENOTDIR);
    }
    // Create each level from the top; an existing level must be a folder.
    for (std::size_t slash = encoded.find('/', 1);; slash = encoded.find('/', slash + 1)) {
        const std::string level = encoded.substr(0, slash);
        if (::mkdir(level.c_str(), 0777) != 0) {
            const int code = errno;
            if (code != EEXIST) {
                return fromErrno(code);
            }
            if (::stat(level.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
                return fail(Error::NotFolder, ENOTDIR);
            }
        }
        if (slash == std::string::npos) {
            return {};
        }
    }
}

Status rename(const QString& from, const QString& to) {
    if (!isEncodableName(lastComponent(QStringView(from))) ||
        !isEncodableName(lastComponent(QStringView(to)))) {
        return fail(Error::InvalidName);
    }
    std::string source;
    std::string target;
    if (!encodePath(from, source) || !encodePath(to, target)) {
        return fail(Error::InvalidName);
    }
    const int code = renameNoReplace(source.c_str(), target.c_str());
    if (code == 0) {
        return {};
    }
    if (code == EEXIST && source != target && sameFile(source.c_str(), target.c_str())) {
        return renameThroughTemporary(source, target);
    }
    if (code == EEXIST && source == target) {
        return {};
    }
    return fromErrno(code);
}

FolderRenamer::FolderRenamer() = default;

FolderRenamer::~FolderRenamer() {
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

Status FolderRenamer::rename(const QString& from, const QString& to) {
    if (!isEncodableName(lastComponent(QStringView(from))) ||
        !isEncodableName(lastComponent(QStringView(to)))) {
        return fail(Error::InvalidName);
    }
    if (!encodePath(from, from_) || !encodePath(to, to_)) {
        return fail(Error::InvalidName);
    }
    // Both names in one folder (paths without a trailing delimiter): the
    // rename goes relative to that folder, opened once for all its entries.
    const std::size_t slash = from_.rfind('/');
    const bool oneFolder = slash != std::string::npos && slash + 1 < from_.size() && to_.size() > slash + 1 &&
                           to_.compare(0, slash + 1, from_, 0, slash + 1) == 0 &&
                           to_.find('/', slash + 1) == std::string::npos;
    if (oneFolder) {
        const std::string_view folder(from_.data(), slash == 0 ? 1 : slash);
        if (folder_ < 0 || folder != folderPath_) {
            if (folder_ >= 0) {
                ::close(folder_);
            }
            folderPath_.assign(folder);
            folder_ = ::open(folderPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (folder_ >= 0 && ::renameat2(folder_, from_.c_str() + slash + 1, folder_, to_.c_str() + slash + 1,
                                        RENAME_NOREPLACE) == 0) {
            return {};
        }
    }
    // Everything else, and every failure above (a taken target, a folder
    // moved away since it was opened), as rename() does it.
    const int code = renameNoReplace(from_.c_str(), to_.c_str());
    if (code == 0) {
        return {};
    }
    if (code == EEXIST && from_ != to_ && sameFile(from_.c_str(), to_.c_str())) {
        return renameThroughTemporary(from_, to_);
    }
    if (code == EEXIST && from_ == to_) {
        return {};
    }
    return fromErrno(code);
}

Status copyFile(const QString& from, const QString& to) {
    if (!isEncodableName(lastComponent(QStringView(to)))) {
        return fail(Error::InvalidName);
    }
    std::string source;
    std::string target;
    if (!encodePath(from, source) || !encodePath(to, target)) {
        return fail(Error::InvalidName);
    }
    // Look before opening: opening a FIFO blocks, opening a device may act.
    struct statx before {};
    if (statPath(source.c_str(), STATX_TYPE | STATX_MODE, before) != 0) {
        return lastErrno();
    }
    if (!S_ISREG(before.stx_mode)) {
        return fail(Error::NotRegularFile);
    }
    const UniqueFd input(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!input.valid()) {
        return lastErrno();
    }
    struct stat opened {};
    if (::fstat(input.get(), &opened) != 0) {
        return lastErrno();
    }
    if (!S_ISREG(opened.st_mode)) {
        return fail(Error::NotRegularFile); // swapped for something else meanwhile
    }
    UniqueFd output(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, opened.st_mode & 0777));
    if (!output.valid()) {
        return lastErrno();
    }
    auto abandon = [&](int code) {
        output.close();
        ::unlink(target.c_str()); // only the file created above
        return fromErrno(code);
    };
    // copy_file_range where the file systems allow it, else plain reads and writes.
    bool useCopyRange = true;
    for (;;) {
        if (useCopyRange) {
            const ssize_t copied = ::copy_file_range(input.get(), nullptr, output.get(), nullptr, 1 << 30, 0);
            if (copied > 0) {
                continue;
            }
            if (copied == 0) {
                break;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                errno != EBADF && errno != ETXTBSY) {
                return abandon(errno);
            }
            useCopyRange = false;
        }
        std::array<char, 128 * 1024> data;
        const ssize_t count = ::read(input.get(), data.data(), data.size());
        if (count == 0) {
            break;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return abandon(errno);
        }
        for (ssize_t written = 0; written < count;) {
            const ssize_t step =
                ::write(output.get(), data.data() + written, static_cast<std::size_t>(count - written));
            if (step < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return abandon(errno);
            }
            written += step;
        }
    }
    if (output.close() != 0) {
        const int code = errno;
        ::unlink(target.c_str());
        return fromErrno(code);
    }
    return {};
}

Status createEmptyFile(const QString& path) {
    std::string encoded;
    if (!isEncodableName(lastComponent(QStringView(path))) || !encodePath(path, encoded)) {
        return fail(Error::InvalidName);
    }
    UniqueFd fd(::open(encoded.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        return lastErrno();
    }
    return fd.close() == 0 ? Status{} : lastErrno();
}

Status readTimes(const QString& path, Times& times) {
    std::string encoded;
    if (!encodePath(path, encoded)) {
        return fail(Error::InvalidName);
    }
    struct statx info {};
    if (Status status = statTimes(encoded.c_str(), info); !status) {
        return status;
    }
    times.created =
        (info.stx_mask & STATX_BTIME) ? std::optional<Time>(toTime(info.stx_btime)) : std::nullopt;
    times.modified = toTime(info.stx_mtime);
    times.accessed = toTime(info.stx_atime);
    return {};
}

Status writeTimes(const QString& path, const TimeChange& change) {
    std::string encoded;
    if (!encodePath(path, encoded)) {
        return fail(Error::InvalidName);
    }
    struct statx info {};
    if (Status status = statTimes(encoded.c_str(), info); !status) {
        return status;
    }
    if (change.created && (!(info.stx_mask & STATX_BTIME) ||
                           static_cast<qint64>(info.stx_btime.tv_sec) != change.created->seconds)) {
        return fail(Error::Unsupported);
    }
    if (!change.modified && !change.accessed) {
        return {};
    }
    auto stamp = [](const std::optional<Time>& time) {
        struct timespec value {};
        if (time) {
            value.tv_sec = static_cast<time_t>(time->seconds);
            value.tv_nsec = time->nanoseconds;
        } else {
            value.tv_nsec = UTIME_OMIT;
        }
        return value;
    };
    const struct timespec stamps[2] = {stamp(change.accessed), stamp(change.modified)};
    if (::utimensat(AT_FDCWD, encoded.c_str(), stamps, 0) != 0) {
        return lastErrno();
    }
    // What was there before, to be put back when the file system did not
    // keep what was asked: a failed edit leaves the file as it was.
    auto earlier = [](const std::optional<Time>& time, const struct statx_timestamp& stored) {
        struct timespec value {};
        if (time) {
            value.tv_sec = static_cast<time_t>(stored.tv_sec);
            value.tv_nsec = stored.tv_nsec;
        } else {
            value.tv_nsec = UTIME_OMIT;
        }
        return value;
    };
    const struct timespec before[2] = {earlier(change.accessed, info.stx_atime),
                                       earlier(change.modified, info.stx_mtime)};
    if (Status status = statTimes(encoded.c_str(), info); !status) {
        return status;
    }
    // Compared to the second, as the time texts are. FAT keeps modification
    // times in steps of two seconds and access times as a date only.
    std::optional<bool> fat;
    auto kept = [&](const std::optional<Time>& wanted, const struct statx_timestamp& stored,
                    qint64 fatTolerance) {
        if (!wanted) {
            return true;
        }
        const qint64 difference = static_cast<qint64>(stored.tv_sec) - wanted->seconds;
        if (difference == 0) {
            return true;
        }
        if (!fat) {
            fat = onFat(encoded.c_str(), info.stx_mode);
        }
        return *fat && std::abs(difference) <= fatTolerance;
    };
    if (!kept(change.modified, info.stx_mtime, 2) ||
        !kept(change.accessed, info.stx_atime, 24 * 60 * 60 - 1)) {
        ::utimensat(AT_FDCWD, encoded.c_str(), before, 0);
        return fail(Error::Mismatch);
    }
    return {};
}

Status readStamp(const QString& path, FileStamp& stamp) {
    std::string encoded;
    if (!encodePath(path, encoded)) {
        return fail(Error::InvalidName);
    }
    struct statx info {};
    if (statPath(encoded.c_str(), STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_INO, info) != 0) {
        return lastErrno();
    }
    stamp.size = static_cast<qint64>(info.stx_size);
    stamp.modified = toTime(info.stx_mtime);
    stamp.changed = toTime(info.stx_ctime);
    stamp.device = (quint64{info.stx_dev_major} << 32) | info.stx_dev_minor;
    stamp.inode = info.stx_ino;
    return {};
}

std::optional<TimeRange> timeRange(const QString& path) {
    std::string encoded;
    struct statfs info {};
    if (!encodePath(path, encoded) || ::statfs(encoded.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // The widest range each kind of file system keeps (some of them, such as
    // ext4 with small inodes, end earlier); FAT and exFAT count in local
    // time, so a day is allowed on either side.
    constexpr qint64 day = 24 * 60 * 60;
    constexpr qint64 int32First = -(qint64{1} << 31);
    switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4: 32-bit seconds and two epoch bits
        return TimeRange{int32First, (qint64{1} << 34) - 1 + int32First};
    case XFS_SUPER_MAGIC: // 64-bit nanoseconds from 1901-12-13 ("bigtime")
        return TimeRange{int32First, qint64(UINT64_MAX / 1000000000u) + int32First};
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC: // 1980-01-01 to 2107-12-31
        return TimeRange{315532800 - day, 4354819199 + day};
    default:
        return std::nullopt;
    }
}

Status readAttributes(const QString& path, quint8& attributes) {
    std::string encoded;
    if (!encodePath(path, encoded)) {
        return fail(Error::InvalidName);
    }
    return readAttributesEncoded(encoded, attributes);
}

Status writeAttributes(const QString& path, quint8 attributes) {
    attributes &= System | Hidden | ReadOnly | Archive;
    std::string encoded;
    if (!encodePath(path, encoded)) {
        return fail(Error::InvalidName);
    }
    struct statx info {};
    if (statPath(encoded.c_str(), STATX_TYPE | STATX_MODE, info) != 0) {
        return lastErrno();
    }
    const bool leadingDot = lastComponent(encoded)[0] == '.';
    if (leadingDot && !(attributes & Hidden)) {
        return fail(Error::Unsupported); // a dot name is hidden whatever is asked
    }
    const UniqueFd fd = openForAttributes(encoded.c_str(), info.stx_mode);
    const std::optional<quint32> fat = fd.valid() ? fatAttributes(fd.get()) : std::nullopt;
    if (fat) {
        quint32 wanted = toFatBits(*fat, attributes);
        if (wanted != *fat && ::ioctl(fd.get(), FAT_IOCTL_SET_ATTRIBUTES, &wanted) != 0) {
            return lastErrno();
        }
    } else {
        if ((attributes & (System | Archive)) || bool(attributes & Hidden) != leadingDot) {
            return fail(Error::Unsupported);
        }
        if (Status status = changeMode(encoded.c_str(), info.stx_mode, attributes & ReadOnly); !status) {
            return status;
        }
    }
    quint8 stored = 0;
    if (Status status = readAttributesEncoded(encoded, stored); !status) {
        return status;
    }
    return stored == attributes ? Status{} : fail(Error::Mismatch);
}

Status copyAttributes(const QString& from, const QString& to) {
    std::string source;
    std::string target;
    if (!encodePath(from, source) || !encodePath(to, target)) {
        return fail(Error::InvalidName);
    }
    struct statx sourceInfo {};
    struct statx targetInfo {};
    if (statPath(source.c_str(), STATX_TYPE | STATX_MODE, sourceInfo) != 0 ||
        statPath(target.c_str(), STATX_TYPE | STATX_MODE, targetInfo) != 0) {
        return lastErrno();
    }
    const UniqueFd sourceFd = openForAttributes(source.c_str(), sourceInfo.stx_mode);
    const std::optional<quint32> sourceFat = sourceFd.valid() ? fatAttributes(sourceFd.get()) : std::nullopt;
    const quint8 wanted = sourceFat ? fromFatBits(*sourceFat) : plainAttributes(sourceInfo.stx_mode, false);

    const UniqueFd targetFd = openForAttributes(target.c_str(), targetInfo.stx_mode);
    const std::optional<quint32> targetFat = targetFd.valid() ? fatAttributes(targetFd.get()) : std::nullopt;
    if (targetFat) {
        // From another file system only R has a meaning.
        quint8 bits =
            sourceFat ? wanted : quint8((fromFatBits(*targetFat) & ~ReadOnly) | (wanted & ReadOnly));
        quint32 fatBits = toFatBits(*targetFat, bits);
        if (fatBits != *targetFat && ::ioctl(targetFd.get(), FAT_IOCTL_SET_ATTRIBUTES, &fatBits) != 0) {
            return lastErrno();
        }
        return {};
    }
    return changeMode(target.c_str(), targetInfo.stx_mode, wanted & ReadOnly);
}

} // namespace FileSystem
