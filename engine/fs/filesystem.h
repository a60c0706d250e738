#pragma once

// The engine's door to the user's files: listing a folder, existence,
// folders, renames, copies, times and attributes. Only the engine's own files
// (text files, data folders, plug-in libraries) are read and written elsewhere,
// in engine/text and engine/plugins.
//
// Paths are QStrings with "/" as the delimiter. A name on disk that is not
// valid UTF-8 is decoded with each offending byte b turned into the lone
// surrogate U+DC00 + b, so that the exact bytes come back when the path is
// handed to any function here. Such names are listed but never renamed, and
// no new name may contain a lone surrogate.
//
// No function throws; every failure is returned as a Status that the caller
// turns into its own message.

#include <QString>
#include <QStringView>

#include <climits>
#include <compare>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace FileSystem {

enum class Error {
    None,
    NotFound,       // the source (or a folder on the way) does not exist
    Exists,         // the target name is taken; nothing was replaced
    InvalidName,    // a name that cannot be written to disk (lone surrogates, NUL, empty)
    NotRegularFile, // copy source is a folder, FIFO, socket or device
    NotFolder,      // a level of a folder path exists but is not a folder
    Unsupported, // the file system cannot hold the request (creation time, S/A off FAT, H against the name)
    Mismatch,    // written, but what was read back differs (for example a clamped time)
    Failed,      // any other system error; see Status::code
};

struct Status {
    Error error = Error::None;
    int code = 0; // errno of the failing call, 0 when there is none

    bool ok() const { return error == Error::None; }
    explicit operator bool() const { return ok(); }
};

// A point in time as the file system keeps it (seconds since the epoch, UTC).
struct Time {
    qint64 seconds = 0;
    qint32 nanoseconds = 0;

    friend auto operator<=>(const Time&, const Time&) = default;
};

// "yyyy/mm/dd hh:nn:ss" in local time.
QString formatLocalTime(Time time);
// Reads "yyyy/mm/dd hh:nn:ss" (local time) by position; nullopt when the text
// is not such a time or names no valid date and time.
std::optional<Time> parseLocalTime(QStringView text);

struct Times {
    std::optional<Time> created; // absent where the file system records no creation time
    Time modified;
    Time accessed;
};

// A change of times: only the members that are set are written.
struct TimeChange {
    std::optional<Time>
        created; // cannot be written: fails unless it equals the recorded time (to the second)
    std::optional<Time> modified;
    std::optional<Time> accessed;
};

// Attribute bits, shown as the letters "SHRA" with "-" for an absent one.
enum Attribute : quint8 {
    System = 1,
    Hidden = 2,
    ReadOnly = 4,
    Archive = 8,
};

// The four-letter text of a set of attribute bits ("-H-A").
QString attributeText(quint8 attributes);
// The bits named by a four-letter text: position 1 "S", 2 "H", 3 "R", 4 "A";
// any other character at a position leaves its bit off.
quint8 attributesFromText(QStringView text);

struct Entry {
    QString name;
    QString modifiedText; // "yyyy/mm/dd hh:nn:ss", local time
    QString attributes;   // "SHRA" letters
    Time modified;
    qint64 size = 0;
    bool isFolder = false;    // a folder, or a symbolic link to one
    bool isLink = false;      // a symbolic link: a linked folder is not descended into
    bool invalidName = false; // the name on disk is not valid UTF-8 (see above)
};

// Lists the entries of a folder ("." and ".." left out), following symbolic
// links for kind, size and time (a dangling link is listed as itself), sorted
// by the case-folded name and then by the name's units.
Status listFolder(const QString& folder, std::vector<Entry>& entries);

// The entries of a folder left in the blocks they were read into, with
// their order: what listFolder gives, without moving a million entries
// into one list. A reader may move texts out of the entries.
class FolderEntries {
public:
    FolderEntries() = default;
    // The blocks are freed on several threads.
    ~FolderEntries();
    FolderEntries(FolderEntries&&) noexcept = default;
    FolderEntries& operator=(FolderEntries&&) noexcept;

    // The entries in listFolder's order.
    const std::vector<Entry*>& ordered() const { return ordered_; }

private:
    friend Status readFolder(const QString& folder, FolderEntries& entries);
    void clear();

    std::vector<std::vector<Entry>> blocks_;
    std::vector<Entry*> ordered_;
};

// listFolder into the blocks of `entries`; on failure it holds none.
Status readFolder(const QString& folder, FolderEntries& entries);

// True when anything (file, folder, link, even a dangling one) has this name.
bool exists(const QString& path);
// exists() for many paths at once, answered in their order. Where many
// paths share a folder that tells letter case apart, the folder is read
// once and its names answer them, instead of one lookup per path; the
// answer is what the folder held at the moment it was read (a name created
// afterwards is only seen by a later call).
std::vector<bool> existing(const std::vector<QString>& paths);
std::vector<bool> existing(const std::vector<QStringView>& paths);
// existing() for `count` paths that `pathAt(i)` gives, from several threads
// at once; each path must stay as it is until the call returns.
std::vector<bool> existing(std::size_t count, const std::function<QStringView(std::size_t)>& pathAt);
// The order in which to work through `names` (names in `folder`, given as
// their places in `names`): the order the folder hands out its entries when
// it is read, which is the order the file system keeps them in, so that
// working through a large folder in it touches its blocks one after
// another. Names the folder does not hold follow in their own order, a name
// given twice comes right after its first place. The order is `names`' own
// when the folder cannot be read or holds far more names than asked about
// (reading it would cost more than the order saves). `pause` is called
// every few thousand names and between the phases, so that a caller can let
// its window answer meanwhile.
std::vector<std::size_t> readOrder(const QString& folder, const std::vector<QStringView>& names,
                                   const std::function<void()>& pause);

// True when the path is a folder or a link to one.
bool isFolder(const QString& path);

// True when the name can be written to disk as a new name: not empty, and
// neither NUL nor a lone surrogate (so names that were not valid UTF-8 fail).
bool isEncodableName(QStringView name);

// The longest name (one path component) Linux file systems hold, in bytes.
inline constexpr qsizetype NameMax = 255;
// The longest path the kernel takes, in bytes (PATH_MAX counts the closing NUL).
inline constexpr qsizetype PathMax = PATH_MAX - 1;
// The number of bytes a name takes on disk (UTF-8; an escaped byte of a name
// that was not UTF-8 is one byte), or -1 for a name that has no byte form.
qsizetype nameBytes(QStringView name);

// Creates one folder; fails with Exists when the name is taken.
Status createFolder(const QString& path);
// Creates a folder with every missing level; a level that exists and is not
// a folder fails with NotFolder.
Status createFolderPath(const QString& path);

// Renames without ever replacing an existing target. A change of letter case
// only (the target names the same file on a case-insensitive file system)
// goes through a temporary name. Names that were not valid UTF-8 are refused.
Status rename(const QString& from, const QString& to);

// rename() for many entries, most of them renamed within the folder they
// are in: that folder is opened once and the names are handed over relative
// to it, so the kernel does not walk each path anew. Each call behaves as
// rename() does; the folder is looked up again whenever an entry lies in
// another one than the entry before.
class FolderRenamer {
public:
    FolderRenamer();
    ~FolderRenamer();
    FolderRenamer(const FolderRenamer&) = delete;
    FolderRenamer& operator=(const FolderRenamer&) = delete;

    Status rename(const QString& from, const QString& to);

private:
    int folder_ = -1;        // the open folder, -1 none
    std::string folderPath_; // its encoded path
    std::string from_;
    std::string to_;
};

// Copies a regular file's data and permission bits to a new file; fails with
// Exists when the target is taken and with NotRegularFile for anything but a
// regular file (never blocks on a FIFO or opens a device).
Status copyFile(const QString& from, const QString& to);

// Creates an empty file; fails with Exists when the name is taken.
Status createEmptyFile(const QString& path);

Status readTimes(const QString& path, Times& times);
// Writes the modification and access times and reads them back: a time the
// file system did not keep (to the second) fails with Mismatch, and the
// times the file had before are put back. A creation time that differs from
// the recorded one fails with Unsupported before anything is written.
Status writeTimes(const QString& path, const TimeChange& change);

// What tells whether a file was written to or replaced: its size, its
// modification and status-change times and which file it is.
struct FileStamp {
    qint64 size = 0;
    Time modified;
    Time changed;
    quint64 device = 0;
    quint64 inode = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// The stamp of the file at `path` (a link is followed).
Status readStamp(const QString& path, FileStamp& stamp);

// The seconds (since the epoch) from `first` to `last` that a file system can
// hold at most; a time outside them cannot be written there.
struct TimeRange {
    qint64 first = 0;
    qint64 last = 0;
    bool holds(Time time) const { return time.seconds >= first && time.seconds <= last; }
};
// The range of the file system that `path` lies on, where its kind is known
// to have one (ext2/3/4, XFS, FAT, exFAT); nullopt otherwise.
std::optional<TimeRange> timeRange(const QString& path);

// Reads the attribute bits: R when no write permission bit is set; H for a
// name starting with "." (or the FAT hidden bit); S and A from FAT only.
Status readAttributes(const QString& path, quint8& attributes);
// Writes the attribute bits and reads them back. Setting R clears every write
// permission bit; clearing it gives the write bit back to each class (owner,
// group, others) that has the read bit, less the process's umask, and to the
// owner where that leaves none. On FAT all four bits are
// written through the FAT ioctls; elsewhere S or A, or an H that disagrees
// with the name, fails with Unsupported before anything is changed.
Status writeAttributes(const QString& path, quint8 attributes);
// Gives `to` the attributes of `from` as far as `to`'s file system can hold
// them: R always, S, H and A between FAT file systems. H that comes from a
// leading dot of `from`'s name is not carried over.
Status copyAttributes(const QString& from, const QString& to);

} // namespace FileSystem
