// vardle-shot: pictures of a plug-in's editor as a host shows it. Loads a VST3 or LV2 plug-in file with
// the framework's own hosting classes, sets the distance, opens the editor in a window and copies the
// window's part of the screen into a PNG with ImageMagick's import (the plug-in's editor is a window
// of its own inside the host's, so only the screen holds the picture).
//
//   vardle-shot PLUGIN OUTPUT-PREFIX DISTANCE...     writes OUTPUT-PREFIX-<distance>m.png for each
//
// Needs an X display. The picture has the display's pixel density: on a display whose X resources
// say Xft.dpi: 192 the framework scales by 2 and a 720 x 540 editor becomes 1440 x 1080 pixels.
#include "OutsideText.h"
#include "PluginHost.h"
#include "ToolApplication.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
const char* usage = "usage: vardle-shot PLUGIN OUTPUT-PREFIX DISTANCE...\n"
                    "  PLUGIN    a .vst3 file or folder, an .lv2 bundle or an LV2 URI\n"
                    "  DISTANCE  metres (8 to 80); writes OUTPUT-PREFIX-<distance>m.png for each\n";

void settle (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

int fail (const juce::String& message)
{
    std::cerr << "vardle-shot: " << message << "\n";
    return 1;
}

// The screen's pixels under the editor, in the display's physical pixels.
bool grab (juce::Component& editor, const juce::File& file)
{
    auto* peer = editor.getPeer();
    const auto scale = peer != nullptr ? peer->getPlatformScaleFactor() : 1.0;
    const auto area = (editor.getScreenBounds().toDouble() * scale).toNearestInt();
    const auto geometry = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+" +
                          juce::String (area.getX()) + "+" + juce::String (area.getY());
    file.deleteFile();
    juce::ChildProcess import;
    return import.start (juce::StringArray{"import", "-window", "root", "-crop", geometry, "+repage",
                                           file.getFullPathName()},
                         0) &&
           import.waitForProcessToFinish (20000) && import.getExitCode() == 0 && file.existsAsFile();
}

int takePictures (const juce::StringArray& args)
{
    auto formats = pluginhost::makeFormatManager();
    juce::PluginDescription description;
    juce::String error;
    if (!pluginhost::describe (*formats, args[0], description, error))
        return fail (error);

    const auto prefix = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    prefix.getParentDirectory().createDirectory();
    for (int i = 2; i < args.size(); ++i)
    {
        const auto metres = args[i];
        auto plugin = pluginhost::load (*formats, description, 48000.0, 512, error);
        if (plugin == nullptr)
            return fail ("cannot load " + args[0] + ": " + error);
        auto* distance = pluginhost::findParameter (*plugin, "Distance");
        if (distance == nullptr)
            return fail ("the plug-in has no parameter named Distance");
        pluginhost::setParameterFromText (*distance, metres);
        // An LV2 plug-in takes a host's value with the next processed block.
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (silence, midi);

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return fail ("the plug-in has no editor");
        {
            juce::DocumentWindow window ("Vardle", juce::Colours::black, 0, true);
            window.setUsingNativeTitleBar (true);
            window.setContentNonOwned (editor.get(), true);
            window.setTopLeftPosition (0, 0);
            window.setVisible (true);
            settle (800);
            // An embedded LV2 editor paints reliably once its host has resized it.
            const auto w = editor->getWidth(), h = editor->getHeight();
            editor->setSize (w + 1, h);
            settle (200);
            editor->setSize (w, h);
            settle (800);

            const auto file = prefix.getSiblingFile (prefix.getFileName() + "-" + metres + "m.png");
            if (!grab (*editor, file))
                return fail ("cannot picture the screen into " + file.getFullPathName() +
                             " (is ImageMagick's import installed?)");
            std::cout << file.getFullPathName() << "\n";
            window.clearContentComponent();
        }
        editor.reset();
        settle (100);
    }
    return 0;
}

} // namespace

int main (int argc, char* argv[])
{
    if (argc < 4)
    {
        std::cerr << usage;
        return 2;
    }
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return fail ("needs an X display (run it under xvfb-run, or scripts/lib/own-display)");
    vardle::ToolApplication::prepare ("vardle-shot", [args = vardle::commandLineArguments (argc, argv)]
                                      { return takePictures (args); });
    return juce::JUCEApplicationBase::main (argc, (const char**)argv);
}
