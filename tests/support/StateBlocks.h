#pragma once

// The framework's layout of a processor's XML state block: "VC2!", the text's length as a 32-bit
// little-endian integer, the text in UTF-8, a zero byte. Tests build blocks of their own in it to hand
// the plug-in states it never wrote, and read back the text of those it did.

#include <juce_core/juce_core.h>

namespace stateblocks
{
inline juce::MemoryBlock blockFromXmlText (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int)xmlText.getNumBytesAsUTF8());
    out << xmlText;
    out.writeByte (0);
    return block;
}

// The text a block holds, from the eight bytes of its head to the zero byte at its end.
inline juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int)block.getSize() - 9);
}
} // namespace stateblocks
