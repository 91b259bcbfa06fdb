/*
 * Lists the process's threads by reading /proc/self/task, whose entries are kernel thread ids.
 * Under AddressSanitizer it registers an exit handler that polls that list until only the exiting
 * thread remains.
 */
#include "platform/ThreadList.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

std::vector<long> ListedThreads()
{
    std::vector<long> ids;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return ids;
    while (const dirent* entry = ::readdir(tasks)) {
        char* end = nullptr;
        // The entries "." and ".." parse to 0 or leave text after the digits, so they are skipped.
        const long id = std::strtol(entry->d_name, &end, 10);
        if (id > 0 && end && *end == '\0')
            ids.push_back(id);
    }
    ::closedir(tasks);
    return ids;
}

bool IsThreadListed(long id)
{
    return ::access(("/proc/self/task/" + std::to_string(id)).c_str(), F_OK) == 0;
}

long ThisThreadsId()
{
    // The kernel's id for the calling thread, the same number its task entry is named by.
    return static_cast<long>(::syscall(SYS_gettid));
}

#if defined(__SANITIZE_ADDRESS__)
namespace {

void WaitForOtherThreadsToGo()
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // The test is more than one because the thread running the exit handlers is itself listed. The
    // list is checked every millisecond for at most three seconds.
    while (ListedThreads().size() > 1 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace
#endif

void WaitAtExitForEndingThreads()
{
#if defined(__SANITIZE_ADDRESS__)
    std::atexit(WaitForOtherThreadsToGo);
#endif
}
