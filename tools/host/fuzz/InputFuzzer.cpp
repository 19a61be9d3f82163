// libFuzzer target for vardle-host's input: whatever a file's bytes, opening it either refuses it with a
// message or gives a mono or stereo file at a whole rate the plug-in takes, with samples, whose first
// stretch reads back whole; and neither hangs nor grows without bound (the run's -timeout and
// -rss_limit_mb). The bytes go into a memory file, opened by its path as vardle-host opens its input.
#include "InputFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const int memoryFile = memfd_create ("vardle-input", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string (memoryFile);
    if (memoryFile < 0 || ftruncate (memoryFile, 0) != 0 ||
        (size > 0 && pwrite (memoryFile, data, size, 0) != (ssize_t)size))
        __builtin_trap();

    std::string problem;
    const auto input = vardleinput::InputFile::open (path, problem);
    if (input == nullptr)
    {
        if (problem.empty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    if ((input->channels() != 1 && input->channels() != 2) || input->sampleRate() < 8000 ||
        input->sampleRate() > 768000 || input->frames() <= 0)
        __builtin_trap();

    // The first stretch the render reads.
    const int count = (int)std::min<std::int64_t> (input->frames(), 65536);
    static std::vector<float> left (65536), right (65536);
    float* channels[2] = {left.data(), right.data()};
    if (!input->read (channels, 0, count, problem))
        __builtin_trap(); // the file holds what the header promises: opening made sure of it
    return 0;
}
