#pragma once
// What the plug-in checker needs of the desktop beyond the framework: the native windows that a
// hosted editor puts inside the host's window, the real pointer (as a user's mouse, so the plug-in's
// own window receives the events through the window system), and a picture of the whole screen.
// One implementation for X11 (Linux) and one for Win32 (Windows, and wine).
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace desktop
{
// The sizes (physical pixels) of every visible window nested inside the given native window.
std::vector<juce::Rectangle<int>> nestedWindows (void* nativeWindow);

// The real pointer: moves it to a point of the screen (physical pixels), presses or releases the
// left button there. False when the window system refused or the tool that does it is missing.
bool movePointer (juce::Point<int> screenPosition);
bool pressLeftButton();
bool releaseLeftButton();

// The whole screen as it is shown now, or an invalid image.
juce::Image grabScreen();
} // namespace desktop
