#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace pellans {

// The system's reason for an errno value, for a message: "No space left on device".
QString systemReason(int error);

// An open file descriptor, closed when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor)
        : descriptor_(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept
        : descriptor_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }
    int release();

private:
    int descriptor_ = -1;
};

// The system calls with which an atomic write puts the bytes on disk; a test puts failing
// or watching ones in their place, as a full disk would fail them.
struct FileWriteCalls {
    FileWriteCalls();

    std::function<ssize_t(int descriptor, const void* data, std::size_t size)> write;
    // Of the temporary file, and of the folder once the file is in place.
    std::function<int(int descriptor)> fsync;
    // Gives the unnamed temporary file open at `descriptor` the name `name` in the folder open
    // at `folder`; ENOENT when there is no /proc to do it through.
    std::function<int(int descriptor, int folder, const char* name)> link;
    // Renames `from` to `to`, both names in the folder open at `folder`.
    std::function<int(int folder, const char* from, const char* to)> rename;
    std::function<int(int descriptor, mode_t mode)> chmod;
};

// Where reading or writing `file` lands: `file` itself, or the end of the chain of symbolic
// links that starts there, as the system follows them, a link's relative target from the
// folder the link is in (which need not exist). The walk starts from the folder `file` is in
// and goes one entry at a time, each opened without following it, so that the owner checked
// and the target read are one link's, and the folder it ends in is the one the write then
// uses: nothing is looked up by name again in between.
//
// A link owned by neither the user nor root is not followed, whether it names a file or a
// folder on the way, since another user may have made it to point Pellans at a file of the
// user's in a folder they share: `refusal` then says which link it is and whose. A chain that
// cannot be followed (too long, or through a missing folder or a file that is no folder)
// gives the system's reason there, and its number in `error`.
struct FollowedFile {
    // The folder the file is (or would be) in, opened as a place (O_PATH).
    FileDescriptor folder;
    // The file's name in that folder.
    QByteArray name;
    // The file's whole path, as the system resolves it; for messages.
    QString path;
    // Why the file cannot be reached; empty when it can.
    QString refusal;
    // The system's reason when it has one (0 for another user's link).
    int error = 0;

    // The folder's path: `path` without the file's name.
    QString folderPath() const;
};
FollowedFile followFile(const QString& file);

// What a write could not do without failing.
struct FileWriteNotes {
    // The folder the file was written in, as the system resolves it.
    QString folder;
    // The system's reason when the file's permissions could not be set (a file system that
    // refuses them); 0 when they were.
    int permissionsError = 0;
    // The system's reason when the folder could not be opened or synced once the new file was
    // in place (a folder the user may write but not list); 0 when it was. The write is done
    // all the same: the new file is what the folder names.
    int folderSyncError = 0;
};

// Writes the bytes through a temporary file in the same folder that replaces the file only
// once it is complete and on disk, and syncs the folder once it has; the file is readable and
// writable by the user alone where the file system keeps permissions. When the file is a
// symbolic link, its target is written (and made when it is missing), unless the link, or
// one it leads through, is another user's (`followFile`). Throws StorageError naming the
// system's reason ("No space left on device") while the file is still as it was; once the
// new file has taken its place nothing fails the write.
//
// The temporary file has no name until it is complete where the system allows; it is then
// named "." + the file's name + ".pellans-write-" + twelve letters and digits
// (`isWriteLeftover`) before it replaces the file, so a crash in between leaves it behind
// under that name.
FileWriteNotes writeFileAtomically(const QString& file, const QByteArray& bytes,
                                   const FileWriteCalls& calls = {});

// Whether `name` is that of a temporary file that writeFileAtomically() leaves behind for a
// file named `fileName` when it is interrupted.
bool isWriteLeftover(const QString& name, const QString& fileName);

// Makes the folder and any missing parents; the folder itself is private to the user. Once it
// is made, its entry is synced in its parent; answers the system's reason when that could not
// be, which leaves the folder made all the same. Throws StorageError when it cannot be made.
int makeFolder(const QString& directory, const std::function<int(int)>& fsync);

// Removes what interrupted writes of `fileName` left in the folder open at `folder` (whose
// path `folderPath` is, for the log): regular files of the user's whose names have exactly
// the writer's form. Nothing else is touched.
void removeWriteLeftovers(int folder, const QString& folderPath, const QString& fileName);

} // namespace pellans
