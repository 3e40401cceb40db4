/* Times a program from its start to the moment its first top-level window
 * is mapped on the X display: the one test of "window shown" that works the
 * same for the tool, the floor and a program we cannot change (cutecom).
 *   bench-mapwait PROGRAM ARGS...
 * Prints "pid N" and "mapped_ms T", then keeps the program running until
 * its own standard input closes or gives a line, and stops it by its pid. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

/* The _NET_WM_PID a Qt window carries, or -1. */
static long window_pid(Display *dpy, Window w)
{
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = NULL;
    long pid = -1;
    const Atom net_wm_pid = XInternAtom(dpy, "_NET_WM_PID", False);
    if (XGetWindowProperty(dpy, w, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) == Success && data) {
        if (items == 1 && format == 32)
            pid = (long)*(unsigned long *)data;
        XFree(data);
    }
    return pid;
}

static void stop(pid_t child)
{
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: bench-mapwait PROGRAM ARGS...\n");
        return 2;
    }
    /* A connection refused for a moment (a busy server between clients) is
     * tried again; a display that stays away fails after 5 s. */
    Display *dpy = XOpenDisplay(NULL);
    for (int tries = 1; !dpy && tries < 50; ++tries) {
        const struct timespec pause = {0, 100 * 1000 * 1000};
        nanosleep(&pause, NULL);
        dpy = XOpenDisplay(NULL);
    }
    if (!dpy) {
        fprintf(stderr, "bench-mapwait: no X display\n");
        return 2;
    }
    fcntl(ConnectionNumber(dpy), F_SETFD, FD_CLOEXEC);
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False); /* in force before the program can map anything */

    const double t0 = now_ms();
    const pid_t child = fork();
    if (child == 0) {
        /* Our standard output carries the figures; the program's chatter
         * (cutecom's session messages) must not mix into it. */
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    double mapped = -1;
    while (mapped < 0) {
        if (!XPending(dpy)) {
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(ConnectionNumber(dpy), &fds);
            struct timeval tv = {1, 0};
            if (select(ConnectionNumber(dpy) + 1, &fds, NULL, NULL, &tv) <= 0) {
                if (waitpid(child, NULL, WNOHANG) == child) {
                    fprintf(stderr, "bench-mapwait: %s exited before it showed a window\n", argv[1]);
                    return 1;
                }
                if (now_ms() - t0 > 20000) {
                    fprintf(stderr, "bench-mapwait: no window from %s in 20 s\n", argv[1]);
                    stop(child);
                    return 1;
                }
                continue;
            }
        }
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == MapNotify && window_pid(dpy, e.xmap.window) == (long)child)
            mapped = now_ms() - t0;
    }
    printf("pid %ld\nmapped_ms %.2f\n", (long)child, mapped);
    fflush(stdout);

    (void)getchar(); /* a line or the end of input */
    stop(child);
    XCloseDisplay(dpy);
    return 0;
}
