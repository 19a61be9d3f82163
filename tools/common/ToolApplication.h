#pragma once
// Runs a command-line tool's work inside a framework application. A plug-in editor's window on X11
// needs the framework's X error handler, which only an application installs.

#include <juce_events/juce_events.h>

#include <functional>
#include <utility>

namespace vardle
{

/** The application that runs `work` once on the message thread and quits with its result. */
class ToolApplication final : public juce::JUCEApplicationBase
{
public:
    /** Makes the framework's start-up create this application; then call JUCEApplicationBase::main. */
    static void prepare (const juce::String& toolName, std::function<int()> toolWork)
    {
        name = toolName;
        work = std::move (toolWork);
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
        { return new ToolApplication(); };
    }

    const juce::String getApplicationName() override { return name; }
    const juce::String getApplicationVersion() override { return {}; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override { quit(); }
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    void initialise (const juce::String&) override
    {
        juce::MessageManager::callAsync (
            []
            {
                exitCode = work();
                juce::JUCEApplicationBase::quit();
            });
    }

    void shutdown() override { setApplicationReturnValue (exitCode); }

private:
    static inline juce::String name;
    static inline std::function<int()> work;
    static inline int exitCode = 0;
};

} // namespace vardle
