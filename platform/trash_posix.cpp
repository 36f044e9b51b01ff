#include "platform/file_system.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <memory>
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
    if (!file)
        return false;
    GFileInfo* info = g_file_query_info(file.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH,
                                        G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
    if (info == nullptr)
        return false;
    const bool can = g_file_info_get_attribute_boolean(info, G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH);
    g_object_unref(info);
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
