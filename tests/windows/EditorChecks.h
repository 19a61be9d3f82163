#pragma once
// The plug-in's editor as a host shows it: opened through the framework's hosting classes in a real
// window, sized and resized by the host, dragged with the real pointer, pictured, and closed.
#include "CheckReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace editorcheck
{
struct Settings
{
    juce::String formatName; // "VST3" or "LV2", also the screenshot's name
    // The LV2 view: the distance in metres (8..80 mapped linearly) and no gestures from the plug-in.
    bool isLv2 = false;
    juce::File screenshotDir; // where the screen is saved with the editor open; none when empty
};

// Runs every editor check on a loaded instance; the instance is prepared and released here.
void run (juce::AudioPluginInstance& instance, Report& report, const Settings& settings);
} // namespace editorcheck
