/*
 * Connects to the default X display and interns each listed window-manager atom, creating any the
 * server lacks. It keeps that connection open until destruction.
 */
#include "DesktopAtoms.h"

#include <X11/Xlib.h>

#include <initializer_list>

DesktopAtoms::DesktopAtoms()
{
    auto* d = XOpenDisplay (nullptr);
    display = d;
    // Without a display nothing is interned, and the destructor skips closing.
    if (d == nullptr)
        return;

    for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE", "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS" })
        XInternAtom (d, name, False);

    XFlush (d);
}

DesktopAtoms::~DesktopAtoms()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}
