#pragma once

/** A bare X server (Xvfb without a window manager) has none of the atoms a window manager
    would create, and JUCE's window code sets some of them without checking. This creates
    them as a desktop would have them, and keeps a connection open while it lives: an X
    server with no clients may reset and forget them. */
class DesktopAtoms
{
public:
    DesktopAtoms();
    ~DesktopAtoms();

    DesktopAtoms (const DesktopAtoms&) = delete;
    DesktopAtoms& operator= (const DesktopAtoms&) = delete;

private:
    void* display = nullptr;
};
