/* Measures how long a program's windows take to answer the window manager's ping, from outside
 * the program: every 200 ms it sends _NET_WM_PING to each mapped top-level window of process
 * PID that takes pings, and notes the delay of each reply. Qt's xcb platform answers pings on the
 * GUI thread, so a delay is a stall of that thread as a user meets it (pings sent during a stall
 * are answered together once it ends, the first with the whole stall's delay).
 *
 *   xping PID          runs until PID has ended or SIGTERM/SIGINT; then prints the longest delay
 *
 * Built and run by bench/xwindow-stalls; DISPLAY names the X server. */

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/types.h>
#include <time.h>

#define MAX_PENDING 4096

static volatile sig_atomic_t g_stop = 0;
static void onSignal(int sig) { (void)sig; g_stop = 1; }

static long long nowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

static int ignoreErrors(Display *d, XErrorEvent *e) { (void)d; (void)e; return 0; }

struct Pending {
    unsigned long serial;
    long long sentMs;
};

int main(int argc, char **argv)
{
    if (argc != 2 || strcmp(argv[1], "--help") == 0) {
        fputs("usage: xping PID\n", argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    const long pid = strtol(argv[1], NULL, 10);
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fputs("xping: cannot open the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignoreErrors); /* windows come and go between the query and the ping */
    signal(SIGTERM, onSignal);
    signal(SIGINT, onSignal);
    const Window root = DefaultRootWindow(d);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    const Atom wmPid = XInternAtom(d, "_NET_WM_PID", False);
    /* The replies go to the root window, for clients that listen to its structure. */
    XSelectInput(d, root, StructureNotifyMask | SubstructureNotifyMask);

    /* XPING_VERBOSE=1: every reply of 200 ms or more on stderr, with the time it was sent. */
    const int verbose = getenv("XPING_VERBOSE") != NULL;
    const long long startMs = nowMs();
    struct Pending pending[MAX_PENDING];
    int pendingCount = 0;
    unsigned long serial = 1;
    long long longest = 0, replies = 0, lastPing = 0;
    int windowsSeen = 0;
    while (!g_stop) {
        const long long now = nowMs();
        if (now - lastPing >= 200) {
            lastPing = now;
            if (kill((pid_t)pid, 0) != 0 && errno == ESRCH)
                break;
            Window rootRet, parent, *children = NULL;
            unsigned int n = 0;
            if (XQueryTree(d, root, &rootRet, &parent, &children, &n)) {
                for (unsigned int i = 0; i < n; ++i) {
                    XWindowAttributes attrs;
                    if (!XGetWindowAttributes(d, children[i], &attrs) || attrs.map_state != IsViewable)
                        continue;
                    Atom type;
                    int format;
                    unsigned long items, after;
                    unsigned char *data = NULL;
                    long owner = -1;
                    if (XGetWindowProperty(d, children[i], wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                           &after, &data) == Success && data && items == 1)
                        owner = *(long *)data;
                    if (data)
                        XFree(data);
                    if (owner != pid)
                        continue;
                    Atom *list = NULL;
                    int count = 0, takes = 0;
                    if (XGetWMProtocols(d, children[i], &list, &count)) {
                        for (int k = 0; k < count; ++k)
                            takes |= list[k] == ping;
                        XFree(list);
                    }
                    if (!takes || pendingCount >= MAX_PENDING)
                        continue;
                    XEvent e;
                    memset(&e, 0, sizeof e);
                    e.xclient.type = ClientMessage;
                    e.xclient.window = children[i];
                    e.xclient.message_type = protocols;
                    e.xclient.format = 32;
                    e.xclient.data.l[0] = (long)ping;
                    e.xclient.data.l[1] = (long)serial;
                    e.xclient.data.l[2] = (long)children[i];
                    XSendEvent(d, children[i], False, NoEventMask, &e);
                    pending[pendingCount].serial = serial++;
                    pending[pendingCount].sentMs = now;
                    ++pendingCount;
                    ++windowsSeen;
                }
                if (children)
                    XFree(children);
            }
            XFlush(d);
        }
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != ClientMessage || e.xclient.message_type != protocols || (Atom)e.xclient.data.l[0] != ping)
                continue;
            for (int k = 0; k < pendingCount; ++k) {
                if (pending[k].serial != (unsigned long)e.xclient.data.l[1])
                    continue;
                const long long delay = nowMs() - pending[k].sentMs;
                if (verbose && delay >= 200)
                    fprintf(stderr, "xping: +%lld ms: reply after %lld ms\n", pending[k].sentMs - startMs, delay);
                if (delay > longest)
                    longest = delay;
                ++replies;
                pending[k] = pending[--pendingCount];
                break;
            }
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(d), &fds);
        struct timeval tv = {0, 20000};
        select(ConnectionNumber(d) + 1, &fds, NULL, NULL, &tv);
    }
    /* Pings still unanswered at the end: the program ended with its windows (not a stall). */
    printf("X ping: longest reply %lld ms over %lld replies (%d pings sent)\n", longest, replies, windowsSeen);
    XCloseDisplay(d);
    return 0;
}
