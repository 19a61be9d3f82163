// The audio path never allocates, locks or makes a system call. Allocations and mutex locks are
// counted by replacing the global operators and interposing the lock functions in this binary
// (AllocationHooks.cpp); system calls are proven absent by running the audio path in a child process
// under strict seccomp, where any system call but read, write and exit kills the process.
#include "AllocationHooks.h"
#include "VardleProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct Scenario
{
    const char* name;
    bool mono;
    bool bypassed;
    // Rates outside the supported range pass the audio through, which must be as clean.
    double rate = 48000.0;
};

void PrintTo (const Scenario& s, std::ostream* os)
{
    *os << (s.mono ? "mono input" : "stereo input") << (s.bypassed ? ", some blocks bypassed" : "") << " at "
        << s.rate << " Hz";
}

void runStream (VardleProcessor& processor, juce::AudioBuffer<float>& buffer, bool bypassed)
{
    juce::MidiBuffer midi;
    auto* distance = processor.apvts.getRawParameterValue ("distance");
    // Irregular block lengths, a moving distance, silence long enough to reach denormal territory
    // and one poisoned block (which resets the engine).
    const int sizes[] = {1, 7, 64, 511, 512, 33, 0, 128};
    for (int round = 0; round < 200; ++round)
    {
        const int length = sizes[round % 8];
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), length);
        if (round < 100)
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                for (int i = 0; i < length; ++i)
                    block.setSample (channel, i, std::sin (0.01f * (float)(i + round * 13 + channel)));
        else
            block.clear();
        if (round == 50 && length > 0)
            block.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());
        distance->store (8.0f + (float)(round % 73));
        if (bypassed && round % 3 == 0)
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);
    }
}

class AudioPath : public ::testing::TestWithParam<Scenario>
{
protected:
    void prepare (VardleProcessor& processor)
    {
        if (GetParam().mono)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            ASSERT_TRUE (processor.setBusesLayout (layout));
        }
        processor.prepareToPlay (GetParam().rate, 512);
    }
};

TEST_P (AudioPath, NeitherAllocatesNorLocks)
{
    VardleProcessor processor;
    prepare (processor);
    juce::AudioBuffer<float> buffer (3, 512);

    hooks::startCounting();
    runStream (processor, buffer, GetParam().bypassed);
    const auto counts = hooks::stopCounting();
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);
}

TEST_P (AudioPath, CountersSeeWhatTheyShouldOutsideTheAudioPath)
{
    // The counters themselves work: building a processor allocates and the parameter tree locks.
    hooks::startCounting();
    {
        VardleProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.apvts.copyState();
    }
    const auto counts = hooks::stopCounting();
    EXPECT_GT (counts.allocations, 0);
    EXPECT_GT (counts.locks, 0);
}

// Runs `work` in a child process under strict seccomp. Returns "unavailable" when the kernel offers
// no strict mode, "clean" when the work finished, "killed" when a system call ended it.
template <typename Work> std::string runUnderStrictSeccomp (Work&& work)
{
    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child < 0)
        return "no fork";
    if (child == 0)
    {
        close (pipeEnds[0]);
        if (prctl (PR_SET_SECCOMP, SECCOMP_MODE_STRICT) != 0)
        {
            const char unavailable = 'u';
            [[maybe_unused]] auto written = write (pipeEnds[1], &unavailable, 1);
            _exit (0);
        }
        // From here on any system call other than read, write and exit ends the process with SIGKILL.
        work();
        const char done = 'd';
        [[maybe_unused]] auto written = write (pipeEnds[1], &done, 1);
        syscall (SYS_exit, 0);
    }
    close (pipeEnds[1]);
    char report = 0;
    [[maybe_unused]] auto got = read (pipeEnds[0], &report, 1);
    close (pipeEnds[0]);
    int status = 0;
    waitpid (child, &status, 0);
    if (report == 'u')
        return "unavailable";
    if (report == 'd' && WIFEXITED (status))
        return "clean";
    return WIFSIGNALED (status) ? "killed" : "unclear";
}

TEST (StrictSeccomp, CatchesASystemCall)
{
    const auto result = runUnderStrictSeccomp ([] { syscall (SYS_getpid); });
    if (result == "unavailable")
        GTEST_SKIP() << "strict seccomp is not available here";
    EXPECT_EQ (result, "killed");
}

TEST_P (AudioPath, MakesNoSystemCall)
{
    VardleProcessor processor;
    prepare (processor);
    juce::AudioBuffer<float> buffer (3, 512);
    const auto result = runUnderStrictSeccomp ([&] { runStream (processor, buffer, GetParam().bypassed); });
    if (result == "unavailable")
        GTEST_SKIP() << "strict seccomp is not available here";
    EXPECT_EQ (result, "clean");
}

INSTANTIATE_TEST_SUITE_P (Streams, AudioPath,
                          ::testing::Values (Scenario{"Stereo", false, false}, Scenario{"Mono", true, false},
                                             Scenario{"StereoBypassed", false, true},
                                             Scenario{"MonoBypassed", true, true},
                                             Scenario{"StereoAt1GHz", false, false, 1e9},
                                             Scenario{"MonoAtNaN", true, false, std::nan ("")}),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
