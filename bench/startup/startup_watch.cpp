// Launches a program and reports, in milliseconds from the launch, when its splash and its main
// window were mapped on the X display. It listens for the root window's map events rather than
// polling, so the figures carry no polling delay and cost the machine nothing while it waits.
//
// Usage: startup_watch TIMEOUT_S LOG WORKDIR PROGRAM [ARGS...]
// Prints "splash_ms window_ms" (splash_ms is -1 when no splash was seen) and ends the program
// once its main window is mapped. The splash is a window titled "WendmoorDesign" alone, the
// main window one whose title starts with "WendmoorDesign " (blanks, then the document title).

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double NowMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

std::string WindowTitle(Display* display, Window window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
            &after, &data) == Success && data) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: startup_watch TIMEOUT_S LOG WORKDIR PROGRAM [ARGS...]\n");
        return 2;
    }
    const double timeoutMs = std::atof(argv[1]) * 1e3;
    // Xvfb resets itself when its last client leaves and refuses connections meanwhile.
    Display* display = XOpenDisplay(nullptr);
    for (int attempt = 0; !display && attempt < 50; ++attempt) {
        usleep(100 * 1000);
        display = XOpenDisplay(nullptr);
    }
    if (!display) {
        std::fprintf(stderr, "startup_watch: no X display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const double start = NowMs();
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        const int log = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        if (chdir(argv[3]) != 0)
            _exit(127);
        execv(argv[4], argv + 4);
        _exit(127);
    }

    double splash = -1, window = -1;
    while (window < 0) {
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "startup_watch: the program ended before its main window showed\n");
            return 1;
        }
        if (NowMs() - start > timeoutMs) {
            std::fprintf(stderr, "startup_watch: no main window in time\n");
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return 1;
        }
        if (!XPending(display)) {
            pollfd fd { ConnectionNumber(display), POLLIN, 0 };
            poll(&fd, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify)
            continue;
        const double at = NowMs() - start;
        const std::string title = WindowTitle(display, event.xmap.window);
        if (title == "WendmoorDesign") {
            if (splash < 0)
                splash = at;
        } else if (title.rfind("WendmoorDesign ", 0) == 0) {
            window = at;
        }
    }
    std::printf("%.0f %.0f\n", splash, window);
    std::fflush(stdout);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return 0;
}
