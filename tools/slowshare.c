/* A read-only FUSE passthrough whose every read waits a while first, as a share over a slow
 * network answers: tools/service-load.py mounts it inside a catalogue folder to see one slow item
 * beside local ones.
 *
 * Usage: slowshare SOURCE MOUNTPOINT MS [FUSE options, e.g. -f]
 * Build: cc -O2 -o slowshare slowshare.c $(pkg-config --cflags --libs fuse3)
 */

#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static int g_source = -1;
static long g_readMs = 0;

/* The path below the source folder ("." for the mount's root). */
static const char* Inside(const char* path)
{
    return path[1] == '\0' ? "." : path + 1;
}

static int GetAttributes(const char* path, struct stat* st, struct fuse_file_info* file)
{
    (void)file;
    return fstatat(g_source, Inside(path), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static int ReadLink(const char* path, char* into, size_t size)
{
    const ssize_t length = readlinkat(g_source, Inside(path), into, size - 1);
    if (length < 0)
        return -errno;
    into[length] = '\0';
    return 0;
}

static int ReadFolder(const char* path, void* into, fuse_fill_dir_t fill, off_t offset,
    struct fuse_file_info* file, enum fuse_readdir_flags flags)
{
    (void)offset;
    (void)file;
    (void)flags;
    const int fd = openat(g_source, Inside(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR* folder = fdopendir(fd);
    if (!folder) {
        close(fd);
        return -errno;
    }
    for (struct dirent* entry; (entry = readdir(folder));) {
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_ino = entry->d_ino;
        st.st_mode = (mode_t)DTTOIF(entry->d_type);
        if (fill(into, entry->d_name, &st, 0, 0))
            break;
    }
    closedir(folder);
    return 0;
}

static int Open(const char* path, struct fuse_file_info* file)
{
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = openat(g_source, Inside(path), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -errno;
    file->fh = (uint64_t)fd;
    return 0;
}

static int Read(const char* path, char* into, size_t size, off_t offset, struct fuse_file_info* file)
{
    (void)path;
    const struct timespec wait = { g_readMs / 1000, (g_readMs % 1000) * 1000000L };
    nanosleep(&wait, NULL);
    const ssize_t read = pread((int)file->fh, into, size, offset);
    return read < 0 ? -errno : (int)read;
}

static int Release(const char* path, struct fuse_file_info* file)
{
    (void)path;
    close((int)file->fh);
    return 0;
}

static int StatFileSystem(const char* path, struct statvfs* st)
{
    (void)path;
    return fstatvfs(g_source, st) == 0 ? 0 : -errno;
}

static const struct fuse_operations g_operations = {
    .getattr = GetAttributes,
    .readlink = ReadLink,
    .open = Open,
    .read = Read,
    .statfs = StatFileSystem,
    .release = Release,
    .readdir = ReadFolder,
};

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s SOURCE MOUNTPOINT MS [FUSE options]\n", argv[0]);
        return 2;
    }
    g_source = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_source < 0) {
        perror(argv[1]);
        return 2;
    }
    char* end = NULL;
    g_readMs = strtol(argv[3], &end, 10);
    if (*end != '\0' || g_readMs < 0) {
        fprintf(stderr, "%s: %s is no number of milliseconds\n", argv[0], argv[3]);
        return 2;
    }
    /* FUSE sees the program, the mount point and the options. */
    char* const mountPoint = argv[2];
    argv[2] = argv[0];
    argv[3] = mountPoint;
    return fuse_main(argc - 2, argv + 2, &g_operations, NULL);
}
