#include "platform/file_system.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixmounts.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

struct ObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using FileObject = std::unique_ptr<GFile, ObjectRelease>;

// By the folder's real path, as the trash records where each file came from.
FileObject FileIn(FolderHandle folder, const std::string& name)
{
    const std::string real = RealPathOfOpenFile(folder);
    if (real.empty())
        return nullptr;
    return FileObject(g_file_new_for_path((real + (real.back() == '/' ? "" : "/") + name).c_str()));
}

bool IsOwnFolder(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

// The freedesktop rules: the home trash for the drive that holds the home folder, made when first needed; on any other
// drive, a trash folder at its top, $top/.Trash/$uid below a sticky .Trash, or $top/.Trash-$uid. GLib would make the
// latter on any drive it can write, a USB stick too; a drive that has none yet is taken to have none.
bool DriveHasTrash(const std::string& path, const struct stat& file)
{
    struct stat home {};
    if (::stat(g_get_home_dir(), &home) == 0 && home.st_dev == file.st_dev)
        return true;
    GUnixMountEntry* mount = g_unix_mount_for(path.c_str(), nullptr);
    if (mount == nullptr)
        return false;
    std::string top = g_unix_mount_get_mount_path(mount);
    g_unix_mount_free(mount);
    if (top.empty() || top.back() != '/')
        top += '/';
    const std::string uid = std::to_string(::getuid());
    struct stat shared {};
    if (::lstat((top + ".Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) != 0 &&
        IsOwnFolder(top + ".Trash/" + uid))
        return true;
    return IsOwnFolder(top + ".Trash-" + uid);
}

int CodeOf(const GError* error)
{
    if (error->domain != G_IO_ERROR)
        return EIO;
    switch (error->code) {
    case G_IO_ERROR_NOT_FOUND:
        return ENOENT;
    case G_IO_ERROR_PERMISSION_DENIED:
        return EACCES;
    case G_IO_ERROR_NOT_SUPPORTED:
        return kErrorNoTrash;
    case G_IO_ERROR_NO_SPACE:
        return ENOSPC;
    default:
        return EIO;
    }
}

} // namespace

bool HasTrashAt(FolderHandle folder, const std::string& name)
{
    if (ForcedFileSystemFallbacks().noTrash)
        return false;
    const FileObject file = FileIn(folder, name);
    struct stat info {};
    if (!file || ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    char* path = g_file_get_path(file.get());
    const bool has = path != nullptr && DriveHasTrash(path, info);
    g_free(path);
    if (!has)
        return false;
    GFileInfo* access = g_file_query_info(file.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH,
                                          G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
    if (access == nullptr)
        return false;
    const bool can = g_file_info_get_attribute_boolean(access, G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH);
    g_object_unref(access);
    return can;
}

int MoveToTrashAt(FolderHandle folder, const std::string& name)
{
    const FileObject file = FileIn(folder, name);
    if (!file)
        return EIO;
    GError* error = nullptr;
    if (g_file_trash(file.get(), nullptr, &error))
        return 0;
    const int code = CodeOf(error);
    g_error_free(error);
    return code;
}

int DeleteFileAt(FolderHandle folder, const std::string& name)
{
    return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
}

int RemoveEmptyFolderAt(FolderHandle folder, const std::string& name)
{
    return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

} // namespace tarnwick
