// The desktop on X11: the window tree through Xlib, the pointer through the XTEST extension (Debian's
// xdotool), the screen through ImageMagick's import. The pointer and the screen go through
// separate programs so that the events and the picture are exactly what any client would send and
// see; the checker keeps its own message loop running between the steps.
#include "Desktop.h"

#include <juce_core/juce_core.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace desktop
{
namespace
{
void collect (Display* display, Window window, std::vector<juce::Rectangle<int>>& found)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable)
            found.push_back ({attributes.x, attributes.y, attributes.width, attributes.height});
        collect (display, children[i], found);
    }
    if (children != nullptr)
        XFree (children);
}

bool run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (!process.start (command, 0))
        return false;
    return process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}
} // namespace

std::vector<juce::Rectangle<int>> nestedWindows (void* nativeWindow)
{
    std::vector<juce::Rectangle<int>> found;
    if (auto* display = XOpenDisplay (nullptr))
    {
        collect (display, (Window)(juce::pointer_sized_uint)nativeWindow, found);
        XCloseDisplay (display);
    }
    return found;
}

bool movePointer (juce::Point<int> p)
{
    return run ({"xdotool", "mousemove", "--sync", juce::String (p.x), juce::String (p.y)});
}

bool pressLeftButton()
{
    return run ({"xdotool", "mousedown", "1"});
}

bool releaseLeftButton()
{
    return run ({"xdotool", "mouseup", "1"});
}

juce::Image grabScreen()
{
    const auto file = juce::File::createTempFile (".png");
    juce::Image picture;
    if (run ({"import", "-window", "root", file.getFullPathName()}))
        picture = juce::ImageFileFormat::loadFrom (file);
    file.deleteFile();
    return picture;
}
} // namespace desktop
