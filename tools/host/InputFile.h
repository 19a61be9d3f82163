#pragma once
// vardle-host's input: a WAV (plain, extensible, RF64) or AIFF/AIFC file of integer or 32-bit float
// samples, mono or stereo, decoded by libsndfile. Plain C++ and libsndfile, no framework, so that the
// fuzzer (tools/host/fuzz) builds exactly this code with nothing else.
//
// The header is walked here, reading only the chunks' names and sizes and the fields of the format and
// sound chunks; libsndfile is given the file's format chunk and its sound, never the rest of the header
// (libsndfile 1.2.0 goes round some headers for ever). Opening refuses, with a message naming the file
// and the problem, every file this host cannot render faithfully: a format, rate or channel count the
// host does not take, a file with no format or sound chunk or with two of either, one that holds fewer
// samples than its header promises. Whatever the file's bytes, opening and reading take a time and
// memory that grow at most with its size.
#include <cstdint>
#include <memory>
#include <string>

namespace vardleinput
{
class InputFile
{
public:
    // The file at `path` (UTF-8), checked; null with `problem` set when it is refused.
    static std::unique_ptr<InputFile> open (const std::string& path, std::string& problem);
    ~InputFile();

    int channels() const { return channelCount; }
    int sampleRate() const { return rate; }
    // Samples per channel: all that the header promises, which the file holds.
    std::int64_t frames() const { return frameCount; }

    // Reads `count` frames from frame `start` on into one array per channel. False when fewer came
    // (the file changed under us, or the disk failed): then `problem` says so.
    bool read (float* const* channelData, std::int64_t start, int count, std::string& problem);

    struct Source; // the file as libsndfile reads it, through our own reads

private:
    InputFile() = default;

    std::string name;
    std::unique_ptr<Source> source;
    struct SndfileCloser
    {
        void operator() (void* file) const;
    };
    std::unique_ptr<void, SndfileCloser> sndfile;
    int channelCount = 0, rate = 0;
    std::int64_t frameCount = 0, position = 0; // position: the next frame libsndfile reads
    std::unique_ptr<float[]> interleaved;      // one stretch of read frames
};
} // namespace vardleinput
