// The desktop on Win32: child windows through EnumChildWindows, the pointer through SendInput (the
// same path as a real mouse), the screen copied from the screen's device context.
#include "Desktop.h"

#include <windows.h>

namespace desktop
{
namespace
{
// Called once for each descendant, with found holding the vector's address. Records each visible
// window's client area as a rectangle in its parent's client coordinates.
BOOL CALLBACK addChild (HWND child, LPARAM found)
{
    RECT client{};
    if (IsWindowVisible (child) && GetClientRect (child, &client))
    {
        POINT origin{0, 0};
        // Maps the child's client origin (0, 0) into the parent's client coordinates. The
        // rectangle takes its position from there and its size from GetClientRect.
        MapWindowPoints (child, GetParent (child), &origin, 1);
        reinterpret_cast<std::vector<juce::Rectangle<int>>*> (found)->push_back (
            {(int)origin.x, (int)origin.y, (int)(client.right - client.left),
             (int)(client.bottom - client.top)});
    }
    return TRUE; // EnumChildWindows visits every descendant, not only the direct children
}

// Sends one mouse input. p is read only when flags include MOUSEEVENTF_ABSOLUTE, so a button press
// or release happens wherever the pointer already is.
bool send (DWORD flags, juce::Point<int> p = {})
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    if (flags & MOUSEEVENTF_ABSOLUTE)
    {
        // Absolute positions are given on a 0..65535 scale of the primary screen.
        const auto width = GetSystemMetrics (SM_CXSCREEN), height = GetSystemMetrics (SM_CYSCREEN);
        // Rounded mapping from pixels to the absolute scale. On a 1920-pixel screen, x = 0 gives
        // 960 / 1919 = 0, x = 960 gives 32785 and x = 1919 gives 65535. jmax keeps a width of 0 or
        // 1 from dividing by zero.
        input.mi.dx = (LONG)((p.x * 65535 + width / 2) / juce::jmax (1, width - 1));
        input.mi.dy = (LONG)((p.y * 65535 + height / 2) / juce::jmax (1, height - 1));
    }
    input.mi.dwFlags = flags;
    return SendInput (1, &input, sizeof (INPUT)) == 1;
}
} // namespace

std::vector<juce::Rectangle<int>> nestedWindows (void* nativeWindow)
{
    std::vector<juce::Rectangle<int>> found;
    // EnumChildWindows returns only after every callback, so the local vector's address stays
    // valid throughout.
    EnumChildWindows ((HWND)nativeWindow, addChild, (LPARAM)&found);
    return found;
}

bool movePointer (juce::Point<int> p)
{
    return send (MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, p);
}

bool pressLeftButton()
{
    return send (MOUSEEVENTF_LEFTDOWN);
}

bool releaseLeftButton()
{
    return send (MOUSEEVENTF_LEFTUP);
}

juce::Image grabScreen()
{
    // Only the primary screen is captured, sized by the same metrics that send scales against.
    const int width = GetSystemMetrics (SM_CXSCREEN), height = GetSystemMetrics (SM_CYSCREEN);
    if (width <= 0 || height <= 0)
        return {};

    HDC screen = GetDC (nullptr);
    HDC memory = CreateCompatibleDC (screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);

    juce::Image picture;
    if (bitmap != nullptr && bits != nullptr)
    {
        auto* previous = SelectObject (memory, bitmap);
        // CAPTUREBLT also copies layered windows.
        if (BitBlt (memory, 0, 0, width, height, screen, 0, 0, SRCCOPY | CAPTUREBLT))
        {
            // Finishes pending GDI drawing before the DIB's bits are read directly.
            GdiFlush();
            picture = juce::Image (juce::Image::RGB, width, height, false);
            const auto* pixels = static_cast<const juce::uint8*> (bits); // BGRX
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const auto* px = pixels + ((size_t)y * (size_t)width + (size_t)x) * 4;
                    picture.setPixelAt (x, y, juce::Colour (px[2], px[1], px[0]));
                }
        }
        // The memory DC gets its previous bitmap back before the DIB is deleted.
        SelectObject (memory, previous);
        DeleteObject (bitmap);
    }
    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return picture;
}
} // namespace desktop
