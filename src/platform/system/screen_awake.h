#pragma once

#include <memory>

namespace lakvora::sys {

// Keeps the screen lit while the kiosk runs: the desktop's screen saver is asked through its inhibit
// interface (org.freedesktop.ScreenSaver on the session bus) where there is one; otherwise, on an X
// server, its screen saver and power saving are turned off and put back as they were at the end. Says on
// lakvora.system which way it took, or why it could take none. Needs the application object.
class ScreenAwake {
public:
    ScreenAwake();
    ~ScreenAwake();
    ScreenAwake(const ScreenAwake &) = delete;
    ScreenAwake &operator=(const ScreenAwake &) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace lakvora::sys
