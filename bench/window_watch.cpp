// Starts a program on the X display named by DISPLAY and reports, with times
// taken on one monotonic clock from the moment just before the program is
// started, every top-level window of the display that is mapped, first drawn
// into or unmapped, and the program's end with its peak resident memory. The
// process figures script uses it to time start-up and runs of the installer
// and of the minimal_box yardstick in exactly the same way.
//
//   window_watch [--kill-on-paint NAME] -- PROGRAM [ARGUMENTS...]
//
// One line per event on stdout, flushed at once:
//   0.0 START <pid>
//   <ms> MAP 0x<window> <name>      (the window's _NET_WM_NAME, else WM_NAME)
//   <ms> PAINT 0x<window> <name>    (the first drawing into the window after
//                                    it was created, seen through the DAMAGE
//                                    extension: its first frame is on screen)
//   <ms> UNMAP 0x<window> <name>
//   <ms> EXIT <status> maxrss_kib=<peak resident set size> cpu_ms=<user + system CPU time>
// With --kill-on-paint the program is sent SIGTERM as soon as a window named
// exactly NAME has been drawn into. A SIGTERM or SIGINT to window_watch is passed on to
// the program. The exit code is 0 once the program has ended, 2 on a usage or
// display error.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_child = 0;

void onSignal(int signal)
{
    const int saved = errno;
    if (signal == SIGCHLD) {
        const char byte = 'c';
        [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &byte, 1);
    } else if (g_child > 0) {
        kill(g_child, SIGTERM);
    }
    errno = saved;
}

double millisecondsSince(const timespec& start)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e6;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

std::string windowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    if (property == XCB_ATOM_NONE)
        return {};
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr);
    std::string value;
    if (reply && reply->format == 8)
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return value;
}

int usage()
{
    std::fprintf(stderr, "usage: window_watch [--kill-on-paint NAME] -- PROGRAM [ARGUMENTS...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string killOnPaint;
    int first = 1;
    while (first < argc && std::strcmp(argv[first], "--") != 0) {
        if (std::strcmp(argv[first], "--kill-on-paint") == 0 && first + 1 < argc) {
            killOnPaint = argv[first + 1];
            first += 2;
        } else {
            return usage();
        }
    }
    if (first + 1 >= argc)
        return usage();
    char** program = argv + first + 1;

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "window_watch: cannot open the display\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t selected = xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask);
    if (xcb_generic_error_t* error = xcb_request_check(c, selected)) {
        std::free(error);
        std::fprintf(stderr, "window_watch: cannot watch the root window\n");
        return 2;
    }
    // Every new top-level window gets a damage object at once, before its
    // owner can have drawn anything into it.
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "window_watch: the display has no DAMAGE extension\n");
        return 2;
    }
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const uint8_t damageNotify = static_cast<uint8_t>(damage->first_event + XCB_DAMAGE_NOTIFY);
    const xcb_atom_t netWmName = internAtom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8String = internAtom(c, "UTF8_STRING");

    if (pipe(g_signalPipe) != 0)
        return 2;
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        close(xcb_get_file_descriptor(c));
        close(g_signalPipe[0]);
        close(g_signalPipe[1]);
        execvp(program[0], program);
        std::fprintf(stderr, "window_watch: cannot start %s: %s\n", program[0], std::strerror(errno));
        _exit(127);
    }
    g_child = child;
    std::printf("0.0 START %d\n", static_cast<int>(child));
    std::fflush(stdout);

    std::map<xcb_window_t, std::string> names;
    std::map<xcb_window_t, xcb_damage_damage_t> damages; // windows not yet drawn into
    bool killSent = false;
    for (;;) {
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {g_signalPipe[0], POLLIN, 0}};
        // Events already read into the library's queue come first.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const double at = millisecondsSince(start);
            const uint8_t type = event->response_type & 0x7F;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                if (created->parent == root) {
                    const xcb_damage_damage_t id = xcb_generate_id(c);
                    xcb_damage_create(c, id, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(c);
                    damages[created->window] = id;
                }
            } else if (type == damageNotify) {
                const auto* drawn = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                const auto found = damages.find(drawn->drawable);
                if (found != damages.end()) {
                    xcb_damage_destroy(c, found->second);
                    xcb_flush(c);
                    damages.erase(found);
                    const std::string& name = names[drawn->drawable];
                    std::printf("%.1f PAINT 0x%x %s\n", at, drawn->drawable, name.c_str());
                    std::fflush(stdout);
                    if (!killSent && !killOnPaint.empty() && name == killOnPaint) {
                        killSent = true;
                        kill(child, SIGTERM);
                    }
                }
            } else if (type == XCB_MAP_NOTIFY) {
                const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
                std::string name = windowProperty(c, window, netWmName, utf8String);
                if (name.empty())
                    name = windowProperty(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
                std::printf("%.1f MAP 0x%x %s\n", at, window, name.c_str());
                std::fflush(stdout);
                names[window] = std::move(name);
            } else if (type == XCB_UNMAP_NOTIFY) {
                const xcb_window_t window = reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window;
                std::printf("%.1f UNMAP 0x%x %s\n", at, window, names[window].c_str());
                std::fflush(stdout);
            } else if (type == XCB_DESTROY_NOTIFY) {
                const xcb_window_t window = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
                names.erase(window);
                damages.erase(window); // the server has freed its damage object
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c)) {
            std::fprintf(stderr, "window_watch: the display connection was lost\n");
            fds[0].fd = -1;
        }
        int status = 0;
        rusage usage{};
        const pid_t ended = wait4(child, &status, WNOHANG, &usage);
        if (ended == child) {
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
            std::printf("%.1f EXIT %d maxrss_kib=%ld cpu_ms=%.1f\n", millisecondsSince(start), code, usage.ru_maxrss,
                        cpu);
            std::fflush(stdout);
            xcb_disconnect(c);
            return 0;
        }
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return 2;
        if (fds[1].revents & POLLIN) {
            char drain[16];
            [[maybe_unused]] ssize_t n = read(g_signalPipe[0], drain, sizeof drain);
        }
    }
}
