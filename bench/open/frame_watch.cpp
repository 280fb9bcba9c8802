// Times the first complete frame on an X display from outside the program that draws it. The root window's
// damage events say when pixels changed; after each, the screen is read back, and the frame it shows is
// dated by the last damage the server reported before the read (the server handles requests in order, so
// nothing drawn later is in it). The complete frame is the first that the screen then holds, within
// --threshold of its pixels (0.01), for --hold seconds (0.7); the watch lasts --settle seconds (3).
//
//   bench_frame_watch [--settle S] [--hold S] [--threshold FRACTION] [--save FILE.ppm] start COMMAND ARGS...
//   bench_frame_watch [--settle S] [--hold S] [--threshold FRACTION] [--save FILE.ppm] tap X Y
//
// `start` runs the command and times from just before it starts; `tap` clicks at X,Y (XTest) and times from
// the press. Prints one line: "<ms> ms (<frames> frames seen, first change at <ms> ms)". --save writes the
// last frame at full size, for a bare window to show the same picture.
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Every fourth pixel each way: a missing wheel or picture shows at that grain, and reading is cheap.
constexpr int grain = 4;

struct Frame {
    Clock::time_point at;
    std::vector<uint32_t> pixels;
};

[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "bench_frame_watch: %s\n", message.c_str());
    std::exit(2);
}

class Display {
public:
    Display()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            fail("cannot open the display");
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_width = screen->width_in_pixels;
        m_height = screen->height_in_pixels;
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present)
            fail("the display has no DAMAGE extension");
        m_damageEvent = damage->first_event;
        free(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
        m_damage = xcb_generate_id(m_connection);
        // Non-empty reports: one event, then none until the damage is taken away after each read.
        xcb_damage_create(m_connection, m_damage, m_root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(m_connection);
    }
    ~Display() { xcb_disconnect(m_connection); }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }

    void click(int x, int y)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }

    // Waits up to `until` for damage; true when there was some.
    bool waitForDamage(Clock::time_point until)
    {
        for (;;) {
            // Damage reported during the last read leaves the region non-empty, and the server reports no
            // more until it is taken away: read again.
            if (std::exchange(m_pending, false) || drain())
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&fd, 1, int(left));
        }
    }

    // Takes the damage away and reads the screen; the frame is dated by the last damage reported before the
    // read's answer.
    Frame read()
    {
        xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
        const xcb_get_image_cookie_t cookie =
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0, uint16_t(m_width), uint16_t(m_height), ~0U);
        xcb_get_image_reply_t *reply = xcb_get_image_reply(m_connection, cookie, nullptr);
        if (!reply)
            fail("cannot read the screen");
        m_pending = drain();
        Frame frame{m_lastDamage, {}};
        const auto *data = reinterpret_cast<const uint32_t *>(xcb_get_image_data(reply));
        m_full.assign(data, data + size_t(m_width) * size_t(m_height));
        for (int y = 0; y < m_height; y += grain)
            for (int x = 0; x < m_width; x += grain)
                frame.pixels.push_back(m_full[size_t(y) * size_t(m_width) + size_t(x)] & 0xffffffU);
        free(reply);
        return frame;
    }

    void save(const std::string &path) const
    {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << m_width << ' ' << m_height << "\n255\n";
        for (uint32_t pixel : m_full) {
            const char rgb[3] = {char((pixel >> 16) & 0xff), char((pixel >> 8) & 0xff), char(pixel & 0xff)};
            out.write(rgb, 3);
        }
        if (!out)
            fail("cannot write " + path);
    }

private:
    // Handles every queued event; true when one was damage.
    bool drain()
    {
        bool damaged = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == m_damageEvent + XCB_DAMAGE_NOTIFY) {
                m_lastDamage = Clock::now();
                damaged = true;
            }
            free(event);
        }
        if (xcb_connection_has_error(m_connection))
            fail("the display went away");
        return damaged;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    int m_width;
    int m_height;
    uint8_t m_damageEvent;
    xcb_damage_damage_t m_damage;
    Clock::time_point m_lastDamage;
    bool m_pending = false;
    std::vector<uint32_t> m_full;
};

// Share of sampled pixels that differ visibly (any channel by more than 24).
double difference(const Frame &a, const Frame &b)
{
    size_t differ = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const uint32_t p = a.pixels[i], q = b.pixels[i];
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)) > 24) {
                ++differ;
                break;
            }
        }
    }
    return double(differ) / double(a.pixels.size());
}

double msSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

int main(int argc, char *argv[])
{
    double settle = 3.0, threshold = 0.01, hold = 0.7;
    std::string save;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        const std::string option = argv[i];
        if (option == "--settle")
            settle = std::atof(argv[i + 1]);
        else if (option == "--hold")
            hold = std::atof(argv[i + 1]);
        else if (option == "--threshold")
            threshold = std::atof(argv[i + 1]);
        else if (option == "--save")
            save = argv[i + 1];
        else
            fail("unknown option " + option);
    }
    if (i >= argc)
        fail("usage: bench_frame_watch [--settle S] [--threshold F] [--save FILE] start COMMAND... | tap X Y");
    const std::string mode = argv[i++];
    Display display;
    // The screen as it stands: a frame that changes nothing is not the program's.
    std::vector<Frame> frames{display.read()};
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (mode == "start" && i < argc) {
        child = fork();
        if (child == 0) {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the one line printed here is the result
            execvp(argv[i], argv + i);
            std::_Exit(127);
        }
    } else if (mode == "tap" && i + 2 == argc) {
        display.click(std::atoi(argv[i]), std::atoi(argv[i + 1]));
    } else {
        fail("usage: start COMMAND... | tap X Y");
    }
    const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settle));
    // FRAME_WATCH_DUMP=DIR keeps every frame read, at full size, to see what the timing saw.
    const char *dump = std::getenv("FRAME_WATCH_DUMP");
    while (display.waitForDamage(end)) {
        frames.push_back(display.read());
        if (dump)
            display.save(std::string(dump) + "/frame" + std::to_string(frames.size() - 1) + "-"
                         + std::to_string(int(msSince(start, frames.back().at))) + "ms.ppm");
    }
    if (!save.empty())
        display.save(save);
    if (child > 0) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    if (frames.size() < 2) {
        std::printf("no frame drawn\n");
        return 1;
    }
    // Complete: the first frame that the screen then holds, within --threshold, for --hold seconds. A
    // frame still missing a picture is followed by the one that brings it; a wheel that starts to spin
    // a second later (the round's end) does not count against the frame before it.
    const auto holdFor = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(hold));
    const bool verbose = std::getenv("FRAME_WATCH_VERBOSE") != nullptr;
    for (size_t k = 1; k < frames.size(); ++k) {
        if (frames[k].at + holdFor > end)
            break;
        double worst = 0;
        for (size_t j = k + 1; j < frames.size() && frames[j].at <= frames[k].at + holdFor; ++j)
            worst = std::max(worst, difference(frames[j], frames[k]));
        if (verbose)
            std::fprintf(stderr, "%8.1f ms  %.4f at most from it in the next %.1f s\n", msSince(start, frames[k].at), worst, hold);
        if (worst <= threshold) {
            std::printf("%.0f ms (%zu frames seen, first change at %.0f ms)\n", std::max(0.0, msSince(start, frames[k].at)),
                        frames.size() - 1, msSince(start, frames[1].at));
            return 0;
        }
    }
    std::printf("never settled (%zu frames)\n", frames.size() - 1);
    return 1;
}
