/*
 * Holds off screen blanking for the lifetime of one object. The constructor first asks the
 * desktop's screen saver over D-Bus and keeps the cookie it gets; if there is no such service or
 * it refuses, it saves the X server's settings and turns them off. The destructor undoes whichever
 * of the two was recorded, and does nothing when neither was. Control therefore rests on Impl
 * being filled only once a way has worked.
 */
#include "screen_awake.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QLoggingCategory>

#include <xcb/dpms.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcSystem, "lakvora.system")

namespace lakvora::sys {

namespace {

// Serves both as the bus name and as the interface name.
const QString service = QStringLiteral("org.freedesktop.ScreenSaver");

// What the X server had before, to put back at the end.
struct XSaver {
    // Borrowed from Qt's application object and not closed here, so that object has to outlive the
    // ScreenAwake that uses it.
    xcb_connection_t *connection = nullptr;
    xcb_get_screen_saver_reply_t saver{};
    // Remembered so that power saving is not switched on at the end for a server that had it off.
    bool dpmsWasOn = false;
};

// The server tells its times unsigned and takes them signed; no real setting comes near the limit.
int16_t asRequest(uint16_t seconds)
{
    // 600 passes unchanged and 40000 becomes 32767; a plain cast would make it -25536.
    return int16_t(std::min<int>(seconds, INT16_MAX));
}

// Null when there is no session bus or nobody owns the service's name; the constructor then goes
// on to the X server.
std::unique_ptr<QDBusInterface> desktopInhibitor()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service).value())
        return nullptr;
    // GNOME and KDE answer on /org/freedesktop/ScreenSaver, older desktops on /ScreenSaver.
    auto screenSaver = std::make_unique<QDBusInterface>(service, QStringLiteral("/org/freedesktop/ScreenSaver"), service, bus);
    // The calls block, so a service that hangs holds up start and end by about two seconds each
    // rather than by D-Bus's much longer default.
    screenSaver->setTimeout(2000);
    return screenSaver;
}

} // namespace

// At most one of the desktop and the X connection is set, and the destructor picks its way back by
// that.
struct ScreenAwake::Impl {
    std::unique_ptr<QDBusInterface> desktop;
    uint cookie = 0;
    XSaver x; // held when its connection is set
};

ScreenAwake::ScreenAwake() : m(std::make_unique<Impl>())
{
    if (std::unique_ptr<QDBusInterface> desktop = desktopInhibitor()) {
        const QDBusReply<uint> cookie =
            desktop->call(QStringLiteral("Inhibit"), QStringLiteral("Lakvora"), QStringLiteral("A kiosk shows its games"));
        // An error reply or a timeout lands past this block and falls through to the X server.
        if (cookie.isValid()) {
            m->desktop = std::move(desktop);
            m->cookie = cookie.value();
            qCInfo(lcSystem) << "The desktop's screen saver is held off while the kiosk runs";
            return;
        }
        qCWarning(lcSystem).noquote() << "The desktop's screen saver refused to be held off:" << cookie.error().message()
                                      << "- the X server's own is turned off instead";
    }
    // Null when Qt does not run on X11, for instance on Wayland.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        qCWarning(lcSystem) << "The screen may blank while the kiosk runs: there is neither a desktop screen saver to hold off"
                               " nor an X server whose screen saver could be turned off";
        return;
    }
    // Filled locally and stored in the object as the last step, so that an early return leaves
    // nothing for the destructor to restore.
    XSaver saver;
    saver.connection = x11->connection();
    xcb_get_screen_saver_reply_t *reply = xcb_get_screen_saver_reply(saver.connection, xcb_get_screen_saver(saver.connection), nullptr);
    if (!reply) {
        qCWarning(lcSystem) << "The screen may blank while the kiosk runs: the X server did not tell its screen saver settings";
        return;
    }
    // Copied by value because the reply is allocated by xcb for the caller, who has to free it.
    saver.saver = *reply;
    std::free(reply);
    // A timeout of 0 turns the saver off; the other three settings are sent back as they were
    // read.
    xcb_set_screen_saver(saver.connection, 0, asRequest(saver.saver.interval), saver.saver.prefer_blanking, saver.saver.allow_exposures);
    // A screen blanked already comes back.
    xcb_force_screen_saver(saver.connection, XCB_SCREEN_SAVER_RESET);
    // A request of an extension the server lacks closes the connection: ask whether it is there first.
    const xcb_query_extension_reply_t *dpms = xcb_get_extension_data(saver.connection, &xcb_dpms_id);
    // Null when the extension is absent or the request fails. The extension data belongs to xcb
    // and must not be freed, unlike the replies here.
    xcb_dpms_capable_reply_t *capable =
        dpms && dpms->present ? xcb_dpms_capable_reply(saver.connection, xcb_dpms_capable(saver.connection), nullptr) : nullptr;
    if (capable && capable->capable) {
        xcb_dpms_info_reply_t *info = xcb_dpms_info_reply(saver.connection, xcb_dpms_info(saver.connection), nullptr);
        // Stays false without a reply, so power saving is then neither disabled here nor enabled
        // at the end.
        saver.dpmsWasOn = info && info->state;
        std::free(info);
        if (saver.dpmsWasOn)
            xcb_dpms_disable(saver.connection);
    }
    std::free(capable);
    // These requests have no reply to wait for and would otherwise sit in xcb's buffer.
    xcb_flush(saver.connection);
    m->x = saver;
    qCInfo(lcSystem) << "The X server's screen saver and power saving are off while the kiosk runs";
}

ScreenAwake::~ScreenAwake()
{
    // A destructor is noexcept by default, so an exception leaving it would end the program on the
    // spot.
    try {
        if (m->desktop) {
            // The cookie from Inhibit tells the service which hold to release.
            m->desktop->call(QStringLiteral("UnInhibit"), m->cookie);
        } else if (const XSaver &x = m->x; x.connection) {
            // Brings back the saved timeout, the one value that the constructor replaced with 0.
            xcb_set_screen_saver(x.connection, asRequest(x.saver.timeout), asRequest(x.saver.interval), x.saver.prefer_blanking,
                                 x.saver.allow_exposures);
            if (x.dpmsWasOn)
                xcb_dpms_enable(x.connection);
            xcb_flush(x.connection);
        }
    } catch (const std::exception &error) {
        // Ending anyway: the desktop lets go of a hold whose program is gone.
        qCWarning(lcSystem) << "The screen saver could not be given back:" << error.what();
    }
}

} // namespace lakvora::sys
