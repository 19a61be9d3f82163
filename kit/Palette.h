#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orv
{

/** The kit's colours for everything drawn without art. All opaque: derive transparency and
    shades with withAlpha, darker and brighter where they are used. */
struct Palette
{
    static inline const juce::Colour ink{0xff1f1d1bu};
    static inline const juce::Colour surface{0xff2a2724u};
    static inline const juce::Colour edge{0xff4a453fu};
    static inline const juce::Colour paper{0xfff2e9dcu};
    static inline const juce::Colour muted{0xff9a918au};
    static inline const juce::Colour accent{0xffff7a3du};
    static inline const juce::Colour accentDim{0xff8a4a2au};
    static inline const juce::Colour green{0xff7ed07eu};
    static inline const juce::Colour amber{0xffffc857u};
};

} // namespace orv
