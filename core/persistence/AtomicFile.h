#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace pellans {

// The system calls with which an atomic write puts the bytes on disk; a test puts failing
// or watching ones in their place, as a full disk would fail them.
struct FileWriteCalls {
    FileWriteCalls();

    std::function<ssize_t(int descriptor, const void* data, std::size_t size)> write;
    // Of the temporary file, and of the folder once the file is in place.
    std::function<int(int descriptor)> fsync;
    // Gives the unnamed temporary file open at `descriptor` the name `path`, in its folder;
    // ENOENT when there is no /proc to do it through.
    std::function<int(int descriptor, const char* path)> link;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(int descriptor, mode_t mode)> chmod;
};

// The file that reading or writing `file` reaches: `file` itself, or the end of the chain of
// symbolic links that starts there (which need not exist). A link owned by neither the user
// nor root is not followed, since another user may have made it to point Pellans at a file of
// the user's in a folder they share: `refusal` then says which link it is and whose, and
// `path` is empty. So is a chain too long to follow, with its reason.
struct FollowedFile {
    QString path;
    QString refusal;
};
FollowedFile followFile(const QString& file);

// What a write could not do without failing.
struct FileWriteNotes {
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

// Removes what interrupted writes of `fileName` left in `directory`: regular files of the
// user's whose names have exactly the writer's form. Nothing else is touched.
void removeWriteLeftovers(const QString& directory, const QString& fileName);

} // namespace pellans
