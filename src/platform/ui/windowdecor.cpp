#include "platform/ui/windowdecor.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef WRENPAD_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <cstdint>

namespace WindowDecor {

void closeButtonOnly(QWidget *window)
{
    window->setWindowFlags((window->windowFlags() & ~Qt::WindowMinMaxButtonsHint)
                           | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint);
#ifdef WRENPAD_HAVE_XCB
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return; // not on X11: the flags are all there is
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    static const char kName[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, sizeof kName - 1, kName), nullptr);
    if (!atom)
        return;
    // Flags: functions and decorations given. Functions: move, close. Decorations: border,
    // title, window menu; no resize handles, minimize or maximize.
    const std::uint32_t hints[5] = {0x1 | 0x2, 0x4 | 0x20, 0x2 | 0x8 | 0x10, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                        atom->atom, atom->atom, 32, 5, hints);
    xcb_flush(connection);
    free(atom);
#endif
}

} // namespace WindowDecor
