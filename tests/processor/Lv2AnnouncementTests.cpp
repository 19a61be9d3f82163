// What an LV2 host learns of the distance. The framework's LV2 client passes a parameter's value to
// the host only when its processor listeners hear of it, so the processor announces the current
// values when it is prepared and after a restore; under any other client it must stay silent.
#include "VardleProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Stands in for the client: records what the processor tells its listeners.
struct Announcements : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        heard.push_back ({index, value});
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    struct Heard
    {
        int index;
        float value;
    };
    std::vector<Heard> heard;
};

// Builds the processor as the given client does (the framework's clients set the type first).
std::unique_ptr<VardleProcessor> processorFor (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<VardleProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_EQ (processor->wrapperType, type);
    return processor;
}

juce::MemoryBlock stateAt (float metres)
{
    VardleProcessor source;
    auto* parameter = source.apvts.getParameter ("distance");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (metres));
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

// The metres that the LV2 client sends for an announced normalised value.
float metresSent (VardleProcessor& processor, float normalised)
{
    return processor.apvts.getParameter ("distance")->convertFrom0to1 (normalised);
}

TEST (Lv2Announcement, PreparedAnnouncesTheDefaultAsExactly16)
{
    auto processor = processorFor (juce::AudioProcessor::wrapperType_LV2);
    Announcements listener;
    processor->addListener (&listener);
    processor->prepareToPlay (48000.0, 512);
    processor->removeListener (&listener);
    ASSERT_EQ (listener.heard.size(), 1u);
    EXPECT_EQ (listener.heard[0].index, 0);
    EXPECT_EQ (metresSent (*processor, listener.heard[0].value), 16.0f);
}

TEST (Lv2Announcement, RestoreAnnouncesTheRestoredMetresEvenWhenUnchanged)
{
    for (float metres : {40.0f, 12.5f, 16.0f, 80.0f})
    {
        auto processor = processorFor (juce::AudioProcessor::wrapperType_LV2);
        processor->prepareToPlay (48000.0, 512);
        Announcements listener;
        processor->addListener (&listener);
        const auto block = stateAt (metres);
        processor->setStateInformation (block.getData(), (int)block.getSize());
        processor->removeListener (&listener);
        ASSERT_FALSE (listener.heard.empty()) << metres;
        EXPECT_EQ (metresSent (*processor, listener.heard.back().value), metres);
    }
}

TEST (Lv2Announcement, RefusedStateAnnouncesNothing)
{
    auto processor = processorFor (juce::AudioProcessor::wrapperType_LV2);
    Announcements listener;
    processor->addListener (&listener);
    const char garbage[] = "VC2!\x05\0\0\0<x/>";
    processor->setStateInformation (garbage, (int)sizeof (garbage));
    processor->removeListener (&listener);
    EXPECT_TRUE (listener.heard.empty());
}

TEST (Lv2Announcement, OtherClientsHearNoEditThatNobodyMade)
{
    for (auto type : {juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Undefined,
                      juce::AudioProcessor::wrapperType_Standalone})
    {
        auto processor = processorFor (type);
        Announcements listener;
        processor->addListener (&listener);
        processor->prepareToPlay (48000.0, 512);
        const auto same = stateAt (16.0f);
        processor->setStateInformation (same.getData(), (int)same.getSize());
        processor->prepareToPlay (44100.0, 64);
        processor->removeListener (&listener);
        EXPECT_TRUE (listener.heard.empty()) << type;
    }
}
} // namespace
