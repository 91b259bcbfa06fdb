#pragma once

// While it lives, this process may open only so many more file descriptors: the gaps below the
// highest one open are filled, and the soft limit on open files is lowered to just above it, so
// that every open past those few fails with EMFILE as it does in a service run with a low limit.
// Meant for moments when nothing else in the process opens or closes descriptors (connections
// made before, the service's threads waiting for a request).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

class DescriptorDrought
{
public:
    explicit DescriptorDrought(int more)
    {
        EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &m_limit), 0);
        const int highest = HighestOpen();
        // Descriptors are given lowest first: a gap would be one more to open.
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0 || fd > highest) {
                if (fd >= 0)
                    ::close(fd);
                break;
            }
            m_fillers.push_back(fd);
        }
        rlimit lowered = m_limit;
        lowered.rlim_cur = rlim_t(highest + 1 + more);
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }

    ~DescriptorDrought()
    {
        ::setrlimit(RLIMIT_NOFILE, &m_limit);
        for (const int fd : m_fillers)
            ::close(fd);
    }

    DescriptorDrought(const DescriptorDrought&) = delete;
    DescriptorDrought& operator=(const DescriptorDrought&) = delete;

private:
    static int HighestOpen()
    {
        int highest = 2;
        DIR* fds = ::opendir("/proc/self/fd");
        if (!fds)
            return highest;
        while (const dirent* entry = ::readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            if (fd != ::dirfd(fds))
                highest = std::max(highest, fd);
        }
        ::closedir(fds);
        return highest;
    }

    rlimit m_limit {};
    std::vector<int> m_fillers;
};
