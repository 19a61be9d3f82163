#include "EditorChecks.h"

#include "Desktop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace editorcheck
{
namespace
{
// The editor's design size and the pull tab's hit area in it; a drag of 180 pixels at design scale 1
// covers the whole range.
constexpr int designWidth = 720, designHeight = 540;
const juce::Rectangle<int> tabArea{451, 360, 143, 159};
constexpr int fullRangePixels = 180;

void settle (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The host's audio: silent blocks on the message thread every 10 ms, so an LV2 plug-in's parameter
// changes (which travel with the processed blocks) reach the host while the checks wait.
class AudioPump : private juce::Timer
{
public:
    explicit AudioPump (juce::AudioPluginInstance& p) : instance (p)
    {
        instance.prepareToPlay (48000.0, blockSize);
        startTimer (10);
    }

    ~AudioPump() override
    {
        stopTimer();
        instance.releaseResources();
    }

private:
    void timerCallback() override
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
    }

    static constexpr int blockSize = 480;
    juce::AudioPluginInstance& instance;
};

// A host's audio thread: silent blocks through the instance on a thread of its own, until destroyed.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : instance (p)
    {
        instance.prepareToPlay (48000.0, blockSize);
        thread = std::thread (
            [this]
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                while (!stop.load())
                {
                    buffer.clear();
                    instance.processBlock (buffer, midi);
                    blocks.fetch_add (1);
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            });
    }

    ~AudioThread()
    {
        stop.store (true);
        thread.join();
        instance.releaseResources();
    }

    std::atomic<int> blocks{0};

private:
    static constexpr int blockSize = 256;
    juce::AudioPluginInstance& instance;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// What the host hears of one parameter: gesture begins and ends and value changes, in order.
class ParameterLog : public juce::AudioProcessorListener
{
public:
    enum class Kind
    {
        begin,
        change,
        end
    };
    explicit ParameterLog (int index) : parameterIndex (index) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        add (index, Kind::change);
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        add (index, Kind::begin);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        add (index, Kind::end);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<Kind> take()
    {
        const juce::ScopedLock lock (section);
        return std::exchange (events, {});
    }

private:
    void add (int index, Kind kind)
    {
        if (index != parameterIndex)
            return;
        const juce::ScopedLock lock (section);
        events.push_back (kind);
    }

    const int parameterIndex;
    juce::CriticalSection section; // the framework may report changes from the audio thread
    std::vector<Kind> events;
};

juce::String sizeText (juce::Rectangle<int> r)
{
    return juce::String (r.getWidth()) + " x " + juce::String (r.getHeight());
}

class EditorSession
{
public:
    EditorSession (juce::AudioPluginInstance& p, Report& r, const Settings& s)
        : instance (p), report (r), settings (s)
    {
    }

    void run()
    {
        auto* distance = findDistance();
        if (!report.expect (distance != nullptr, "the editor's parameter \"Distance\" exists"))
            return;

        AudioPump pump (instance);
        ParameterLog log (distance->getParameterIndex());
        instance.addListener (&log);

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        if (report.expect (editor != nullptr, "the editor opens"))
        {
            show (*editor);
            sizes (*editor);
            drags (*editor, *distance, log);
            close (editor);
            closeWhileHeld (*distance, log);
        }
        instance.removeListener (&log);
    }

private:
    juce::AudioProcessorParameter* findDistance()
    {
        for (auto* p : instance.getParameters())
            if (p->getName (100) == "Distance")
                return p;
        return nullptr;
    }

    double metresOf (float value) const
    {
        return settings.isLv2 ? 8.0 + 72.0 * value : 8.0 * std::pow (10.0, (double)value);
    }

    float valueFor (double metres) const
    {
        return (float)(settings.isLv2 ? (metres - 8.0) / 72.0 : std::log10 (metres / 8.0));
    }

    void show (juce::AudioProcessorEditor& editor)
    {
        window = std::make_unique<juce::DocumentWindow> ("Vardle " + settings.formatName,
                                                         juce::Colours::black, 0, true);
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (&editor, true);
        window->setTopLeftPosition (0, 0);
        window->setVisible (true);
        settle (600);
        nudge (editor);
        report.expect (window->isOnDesktop() && editor.isShowing(), "the editor is showing in a window");
    }

    // The framework's LV2 host shows an embedded editor's new area only after one more resize (after
    // a resize by the host the plug-in's window keeps showing just the area it had before; in jalv
    // the same editor repaints whole), so like a careful host it resizes by one pixel and back.
    void nudge (juce::AudioProcessorEditor& editor)
    {
        if (!settings.isLv2)
            return;
        const auto w = editor.getWidth(), h = editor.getHeight();
        editor.setSize (w + 1, h);
        settle (200);
        editor.setSize (w, h);
        settle (400);
    }

    // The plug-in's own window inside the host's: its size as the window system has it.
    bool pluginWindowHasSize (juce::AudioProcessorEditor& editor, int width, int height)
    {
        auto* peer = editor.getPeer();
        if (peer == nullptr)
            return false;
        const auto scale = peer->getPlatformScaleFactor();
        const auto expected =
            juce::Rectangle<int> (juce::roundToInt (width * scale), juce::roundToInt (height * scale));
        for (const auto& r : desktop::nestedWindows (peer->getNativeHandle()))
            if (r.getWidth() == expected.getWidth() && r.getHeight() == expected.getHeight())
                return true;
        return false;
    }

    juce::String nestedWindowSizes (juce::AudioProcessorEditor& editor)
    {
        juce::StringArray texts;
        if (auto* peer = editor.getPeer())
            for (const auto& r : desktop::nestedWindows (peer->getNativeHandle()))
                texts.add (sizeText (r));
        return texts.isEmpty() ? "none" : texts.joinIntoString (", ");
    }

    void sizes (juce::AudioProcessorEditor& editor)
    {
        report.expect (editor.getWidth() == designWidth && editor.getHeight() == designHeight,
                       "the editor opens at " + sizeText (editor.getBounds()) + " (expected 720 x 540)");
        report.expect (pluginWindowHasSize (editor, designWidth, designHeight),
                       "the plug-in's window is 720 x 540 (windows inside the host's: " +
                           nestedWindowSizes (editor) + ")");
        // The framework's host wrappers do not pass the plug-in's answer on as isResizable(): its
        // VST3 host asks the view (canResize) at each resize and puts a view that cannot resize back
        // to its own size, and its LV2 host reads the "noUserResize" extension data that the
        // framework's LV2 client always lists. So the resizes below are the test: the host's size
        // must stick and the plug-in's own window must take it. (The LV2 UI's description is
        // checked with the bundle's files.)
        auto previous = picture (editor, "720x540", {});

        struct Size
        {
            int width, height;
        };
        for (const auto size : {Size{1440, 1080}, Size{1001, 613}, Size{designWidth, designHeight}})
        {
            editor.setSize (size.width, size.height);
            settle (500);
            nudge (editor);
            const auto wanted = juce::String (size.width) + " x " + juce::String (size.height);
            report.expect (editor.getWidth() == size.width && editor.getHeight() == size.height,
                           "resized to " + wanted + ", the host's editor is " +
                               sizeText (editor.getBounds()));
            report.expect (pluginWindowHasSize (editor, size.width, size.height),
                           "resized to " + wanted +
                               ", the plug-in's window took it (windows inside the host's: " +
                               nestedWindowSizes (editor) + ")");
            if (size.width != designWidth)
                previous =
                    picture (editor, juce::String (size.width) + "x" + juce::String (size.height), previous);
        }
    }

    // The editor's part of the screen, in physical pixels.
    juce::Image grabEditor (juce::AudioProcessorEditor& editor)
    {
        const auto screen = desktop::grabScreen();
        if (!screen.isValid())
            return {};
        auto* peer = editor.getPeer();
        const auto scale = peer != nullptr ? peer->getPlatformScaleFactor() : 1.0;
        const auto area =
            (editor.getScreenBounds().toDouble() * scale).toNearestInt().getIntersection (screen.getBounds());
        return screen.getClippedImage (area).createCopy();
    }

    // A painted street has thousands of colours, a panel of framework controls a few hundred; and it
    // is painted all over: each ninth of the window (letterbox bars included) shows some of it.
    struct Painting
    {
        int all = 0, poorestNinth = 0;
        bool isScene() const { return all >= 1000 && poorestNinth >= 50; }
    };

    static Painting paintingOf (const juce::Image& shot)
    {
        const auto coloursIn = [&shot] (juce::Rectangle<int> r)
        {
            std::set<juce::uint32> colours;
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    colours.insert (shot.getPixelAt (x, y).getARGB());
            return (int)colours.size();
        };
        Painting painting;
        painting.all = painting.poorestNinth = coloursIn (shot.getBounds());
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                painting.poorestNinth =
                    juce::jmin (painting.poorestNinth,
                                coloursIn ({shot.getWidth() * column / 3, shot.getHeight() * row / 3,
                                            shot.getWidth() / 3, shot.getHeight() / 3}));
        return painting;
    }

    // Pixels that a picture shares with the one before, over their common top-left area. A window
    // that was not repainted after a resize keeps the earlier picture there; a repainted one shows
    // the scene at another scale, so most pixels differ.
    static double sharedWithPrevious (const juce::Image& shot, const juce::Image& previous)
    {
        if (!shot.isValid() || !previous.isValid())
            return 0.0;
        const auto area = shot.getBounds().getIntersection (previous.getBounds());
        int same = 0;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                same += shot.getPixelAt (x, y) == previous.getPixelAt (x, y) ? 1 : 0;
        return area.isEmpty() ? 0.0 : (double)same / ((double)area.getWidth() * area.getHeight());
    }

    // The screen under the editor, checked for the painted scene (and, after a resize, for a
    // repainted one) and saved beside the other results. Returns the picture.
    juce::Image picture (juce::AudioProcessorEditor& editor, const juce::String& label,
                         const juce::Image& previous)
    {
        // On a loaded machine a window may take longer to show; the framework's LV2 host sometimes
        // needs more than one nudge before the embedded editor shows its whole area, so a host that
        // sees a stale LV2 window nudges once more (nudge does nothing for VST3: there it only waits).
        const int attempts = settings.isLv2 ? 4 : 3;
        juce::Image shot;
        Painting painting;
        int attempt = 1;
        double shared = 0.0;
        for (;; ++attempt)
        {
            shot = grabEditor (editor);
            painting = paintingOf (shot);
            shared = sharedWithPrevious (shot, previous);
            if ((painting.isScene() && shared < 0.5) || attempt == attempts)
                break;
            nudge (editor);
            settle (700 * attempt); // a loaded machine may need longer
        }
        if (!report.expect (shot.isValid(), "the screen can be pictured (" + label + ")"))
            return shot;
        report.expect (
            painting.isScene(),
            "the editor at " + label + " shows a painted scene: " + juce::String (painting.all) +
                " colours, at least " + juce::String (painting.poorestNinth) + " in each ninth" +
                (attempt > 1 ? " (after " + juce::String (attempt - 1) + " more waits)" : juce::String()));
        if (previous.isValid())
            report.expect (shared < 0.5,
                           "the editor at " + label + " was repainted at its new size: " +
                               juce::String (juce::roundToInt (shared * 100.0)) +
                               " % of the pixels it shares with the picture before are unchanged");

        if (settings.screenshotDir == juce::File())
            return shot;
        settings.screenshotDir.createDirectory();
        const auto file =
            settings.screenshotDir.getChildFile (settings.formatName + "-editor-" + label + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        report.expect (out.openedOk() && png.writeImageToStream (shot, out),
                       "screenshot written: " + file.getFullPathName());
        return shot;
    }

    // Presses at the pull tab's centre and moves the pointer down by `pixels` in `steps` steps,
    // leaving the button held.
    bool pressAndMove (juce::AudioProcessorEditor& editor, int pixels, int steps)
    {
        auto* peer = editor.getPeer();
        if (peer == nullptr)
            return false;
        const auto scale = peer->getPlatformScaleFactor();
        const auto start = editor.localPointToGlobal (tabArea.getCentre());
        const auto physical = [scale] (juce::Point<int> p) { return (p.toDouble() * scale).roundToInt(); };

        bool ok = desktop::movePointer (physical (start));
        settle (150);
        ok = ok && desktop::pressLeftButton();
        settle (150);
        for (int i = 1; ok && i <= steps; ++i)
        {
            ok = desktop::movePointer (physical (start + juce::Point<int> (0, pixels * i / steps)));
            settle (60);
        }
        settle (200);
        return ok;
    }

    // Presses at the pull tab's centre, moves the pointer down by `pixels` in steps, releases.
    bool drag (juce::AudioProcessorEditor& editor, int pixels)
    {
        bool ok = pressAndMove (editor, pixels, 10);
        ok = desktop::releaseLeftButton() && ok;
        settle (300);
        return ok;
    }

    // One drag must reach the host as one gesture: a begin, value changes, an end, nothing after.
    // The framework's LV2 client (JUCE 7.0.5) sends an LV2 host no begin or end of a gesture at all,
    // so there only the value changes can be seen.
    void checkGesture (const std::vector<ParameterLog::Kind>& events, const juce::String& what)
    {
        using Kind = ParameterLog::Kind;
        int begins = 0, ends = 0, changesInside = 0, changesOutside = 0;
        bool inside = false;
        for (const auto kind : events)
        {
            if (kind == Kind::begin)
            {
                ++begins;
                inside = true;
            }
            else if (kind == Kind::end)
            {
                ++ends;
                inside = false;
            }
            else
                ++(inside ? changesInside : changesOutside);
        }
        if (settings.isLv2)
        {
            report.expect (changesOutside > 0 && begins == 0 && ends == 0,
                           what + " reaches the LV2 host as " + juce::String (changesOutside) +
                               " value changes (the framework's LV2 client sends no gesture: " +
                               juce::String (begins) + " begin, " + juce::String (ends) + " end)");
            return;
        }
        report.expect (begins == 1 && ends == 1 && changesInside > 0 && changesOutside == 0 &&
                           !events.empty() && events.front() == Kind::begin && events.back() == Kind::end,
                       what + " is one gesture for the host: " + juce::String (begins) + " begin, " +
                           juce::String (changesInside) + " value changes inside, " +
                           juce::String (changesOutside) + " outside, " + juce::String (ends) + " end");
    }

    void drags (juce::AudioProcessorEditor& editor, juce::AudioProcessorParameter& distance,
                ParameterLog& log)
    {
        distance.setValueNotifyingHost (valueFor (8.0));
        settle (500); // the plug-in and its window take the value
        log.take();

        struct DragCase
        {
            int pixels;
            double expectedMetres;
            double toleranceLog10; // in decades: one pixel of 180 is 0.0056
        };
        // From 8 m: half the range (8 x 10^0.5 m), then on past the end of the range.
        const DragCase cases[] = {{fullRangePixels / 2, 8.0 * std::sqrt (10.0), 0.012},
                                  {fullRangePixels + 20, 80.0, 1.0e-4}};
        for (const auto& c : cases)
        {
            const auto what = "a drag down by " + juce::String (c.pixels) + " pixels on the pull tab";
            if (!report.expect (drag (editor, c.pixels), what + " was sent through the window system"))
                return;
            checkGesture (log.take(), what);
            const auto metres = metresOf (distance.getValue());
            report.expect (std::abs (std::log10 (metres / c.expectedMetres)) <= c.toleranceLog10,
                           what + " sets " + juce::String (metres, 2) + " m (expected " +
                               juce::String (c.expectedMetres, 2) + " m)");
        }
    }

    void close (std::unique_ptr<juce::AudioProcessorEditor>& editor)
    {
        window->clearContentComponent();
        window.reset();
        editor.reset();
        settle (200);
        report.expect (instance.getActiveEditor() == nullptr, "the editor closed");
    }

    // A host may close the editor while the user still holds the pull tab (a key closes the
    // window, the track goes): the gesture the drag began must end all the same, once, or a host
    // in touch or latch automation keeps holding the distance.
    void closeWhileHeld (juce::AudioProcessorParameter& distance, ParameterLog& log)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        if (!report.expect (editor != nullptr, "the editor opens again"))
            return;
        show (*editor);
        distance.setValueNotifyingHost (valueFor (8.0));
        settle (500);
        log.take();

        const auto what = juce::String ("the pull tab held down 60 pixels while the editor closes");
        const bool held = pressAndMove (*editor, 60, 4);
        report.expect (held, what + ": the press and moves were sent through the window system");
        const auto beforeClose = count (log.take());
        close (editor);
        const auto atClose = count (log.take());
        const bool released = desktop::releaseLeftButton();
        settle (300);
        const auto afterRelease = count (log.take());
        report.expect (released, what + ": the button was released after the close");

        const auto begins = beforeClose.begins + atClose.begins + afterRelease.begins;
        const auto ends = beforeClose.ends + atClose.ends + afterRelease.ends;
        if (settings.isLv2)
        {
            report.expect (begins == 0 && ends == 0 && beforeClose.changes > 0,
                           what + ": the LV2 host saw " + juce::String (beforeClose.changes) +
                               " value changes and no gesture");
            return;
        }
        report.expect (beforeClose.begins == 1 && beforeClose.ends == 0 && beforeClose.changes > 0,
                       what + ": one gesture was open when the editor closed (" +
                           juce::String (beforeClose.begins) + " begin, " + juce::String (beforeClose.ends) +
                           " end, " + juce::String (beforeClose.changes) + " value changes)");
        report.expect (begins == ends && atClose.ends == 1 && afterRelease.begins + afterRelease.ends == 0,
                       what + ": the host saw as many gesture ends as begins (" + juce::String (begins) +
                           " begin, " + juce::String (atClose.ends) + " end as the editor closed, " +
                           juce::String (afterRelease.ends) + " after the release)");
    }

    struct Counts
    {
        int begins = 0, ends = 0, changes = 0;
    };

    static Counts count (const std::vector<ParameterLog::Kind>& events)
    {
        Counts c;
        for (const auto kind : events)
            ++(kind == ParameterLog::Kind::begin ? c.begins
               : kind == ParameterLog::Kind::end ? c.ends
                                                 : c.changes);
        return c;
    }

    juce::AudioPluginInstance& instance;
    Report& report;
    const Settings& settings;
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

// Editors opened in a window and closed again and again while the host's audio thread runs blocks
// through the same instance: nothing may crash, and every close must leave no editor behind.
void openAndCloseWhileAudioRuns (juce::AudioPluginInstance& instance, Report& report)
{
    constexpr int rounds = 20;
    int opened = 0, closed = 0;
    {
        AudioThread audio (instance);
        for (int round = 0; round < rounds; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
            if (editor == nullptr)
                break;
            ++opened;
            {
                juce::DocumentWindow window ("Vardle", juce::Colours::black, 0, true);
                window.setUsingNativeTitleBar (true);
                window.setContentNonOwned (editor.get(), true);
                window.setVisible (true);
                settle (40 + (round % 3) * 40); // a few of the editor's animation ticks
                window.clearContentComponent();
            }
            editor.reset();
            closed += instance.getActiveEditor() == nullptr ? 1 : 0;
        }
        report.expect (audio.blocks.load() > rounds,
                       "the audio thread ran " + juce::String (audio.blocks.load()) + " blocks meanwhile");
    }
    report.expect (opened == rounds && closed == rounds,
                   "editors opened and closed while audio runs: " + juce::String (opened) + " opened, " +
                       juce::String (closed) + " closed of " + juce::String (rounds));
}

void run (juce::AudioPluginInstance& instance, Report& report, const Settings& settings)
{
    openAndCloseWhileAudioRuns (instance, report);
    EditorSession (instance, report, settings).run();
}
} // namespace editorcheck
