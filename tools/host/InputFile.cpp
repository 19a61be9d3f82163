#include "InputFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vardleinput
{
namespace
{
constexpr std::uint64_t lowestRate = 8000, highestRate = 768000;
constexpr int framesPerRead = 4096; // libsndfile fills this many frames at a time, then we deinterleave
} // namespace

// The file, and what libsndfile reads of it (its virtual I/O): a header made here of the file's own
// format chunk and a sound chunk's header, then the file's sound. The rest of the header is never
// libsndfile's to parse: it holds nothing this host uses, and libsndfile 1.2.0 goes round some headers
// for ever (WAV and RF64 files of 55 to 376 bytes that the input fuzzer found, with chunks whose sizes
// send its parser back to where it has been).
struct InputFile::Source
{
    int fd = -1;
    std::int64_t size = 0; // the file's

    std::vector<unsigned char> head;  // the header libsndfile reads
    std::int64_t soundAt = 0;         // where the sound starts in the file
    std::int64_t soundBytes = 0;      // how much of it the file holds
    std::int64_t position = 0;        // libsndfile's, in the header and sound it reads
    std::int64_t firstSoundRead = -1; // where libsndfile's first read of the sound began

    ~Source()
    {
        if (fd >= 0)
            ::close (fd);
    }

    std::int64_t length() const { return (std::int64_t)head.size() + soundBytes; }

    // Up to `bytes` of the file from `at` on; fewer at the file's end or on an error.
    std::int64_t readAt (void* into, std::int64_t bytes, std::int64_t at) const
    {
        std::int64_t got = 0;
        while (at >= 0 && got < bytes)
        {
            const auto n =
                ::pread (fd, static_cast<char*> (into) + got, (size_t)(bytes - got), (off_t)(at + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        return got;
    }
};

namespace
{
using Source = InputFile::Source;

sf_count_t sourceLength (void* user)
{
    return static_cast<Source*> (user)->length();
}

sf_count_t sourceSeek (sf_count_t offset, int whence, void* user)
{
    auto& source = *static_cast<Source*> (user);
    const auto base = whence == SEEK_CUR ? source.position : whence == SEEK_END ? source.length() : 0;
    std::int64_t target = 0;
    if (__builtin_add_overflow (base, (std::int64_t)offset, &target) || target < 0)
        return -1; // as lseek fails, leaving the position as it was
    source.position = target;
    return target;
}

sf_count_t sourceRead (void* into, sf_count_t bytes, void* user)
{
    auto& source = *static_cast<Source*> (user);
    const auto headBytes = (std::int64_t)source.head.size();
    std::int64_t got = 0;
    if (bytes > 0 && source.position < headBytes)
    {
        got = std::min<std::int64_t> (bytes, headBytes - source.position);
        std::memcpy (into, source.head.data() + source.position, (size_t)got);
    }
    const auto soundPosition = source.position + got - headBytes;
    if (got < bytes && soundPosition >= 0 && soundPosition < source.soundBytes)
    {
        if (source.firstSoundRead < 0)
            source.firstSoundRead = source.position + got;
        got += source.readAt (static_cast<char*> (into) + got,
                              std::min<std::int64_t> (bytes - got, source.soundBytes - soundPosition),
                              source.soundAt + soundPosition);
    }
    source.position += got;
    return got;
}

sf_count_t sourceWrite (const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t sourceTell (void* user)
{
    return static_cast<Source*> (user)->position;
}

// The header's bytes, a window at a time, so that walking many small chunks costs few reads.
class HeaderBytes
{
public:
    explicit HeaderBytes (const Source& source) : source (source) {}

    // `count` bytes (at most 64) from `at`, or false when the file ends first.
    bool get (std::uint64_t at, unsigned char* into, int count)
    {
        if (at > (std::uint64_t)source.size || (std::uint64_t)count > (std::uint64_t)source.size - at)
            return false;
        if (at < windowStart || at + (std::uint64_t)count > windowStart + windowBytes)
        {
            windowStart = at;
            windowBytes = (std::uint64_t)source.readAt (window, sizeof (window), (std::int64_t)at);
            if ((std::uint64_t)count > windowBytes)
                return false;
        }
        std::memcpy (into, window + (at - windowStart), (size_t)count);
        return true;
    }

private:
    const Source& source;
    unsigned char window[4096];
    std::uint64_t windowStart = 0, windowBytes = 0;
};

std::uint32_t little32 (const unsigned char* b)
{
    return (std::uint32_t)b[0] | (std::uint32_t)b[1] << 8 | (std::uint32_t)b[2] << 16 |
           (std::uint32_t)b[3] << 24;
}

std::uint64_t little64 (const unsigned char* b)
{
    return (std::uint64_t)little32 (b) | (std::uint64_t)little32 (b + 4) << 32;
}

std::uint16_t little16 (const unsigned char* b)
{
    return (std::uint16_t) (b[0] | b[1] << 8);
}

std::uint32_t big32 (const unsigned char* b)
{
    return (std::uint32_t)b[0] << 24 | (std::uint32_t)b[1] << 16 | (std::uint32_t)b[2] << 8 |
           (std::uint32_t)b[3];
}

std::int16_t big16 (const unsigned char* b)
{
    return (std::int16_t) (b[0] << 8 | b[1]);
}

bool isId (const unsigned char* b, const char* id)
{
    return std::memcmp (b, id, 4) == 0;
}

enum class Container
{
    unknown,
    riff,
    rf64,
    aiff
};

// What the header states, as the formats define it, walked chunk by chunk from the first to the end of
// the file (each chunk padded to an even length) or to the first bytes that are no chunk's name, reading
// only the chunks' names and sizes and the fields of the format and sound chunks. It finds the one format
// chunk and the one sound chunk that libsndfile reads, and what libsndfile does not tell: the sample
// count the header promises, an AIFF's rate as its 80-bit number, a chunk stated twice.
struct Header
{
    Container container = Container::unknown;
    bool aifc = false;
    int formatChunks = 0, soundChunks = 0;
    bool formatTooShort = false;   // a format chunk that ends inside its own fields
    std::uint64_t formatAt = 0;    // where the format chunk's fields start
    std::uint64_t formatBytes = 0; // its size

    // The format chunk's fields (WAV's fmt, AIFF's COMM).
    int channels = 0;
    int bits = 0;                    // bits per sample; an extensible WAV's container size
    std::uint32_t wavRate = 0;       // WAV
    unsigned char aiffRate[10] = {}; // AIFF: an 80-bit extended float
    std::uint32_t aiffFrames = 0;    // AIFF

    // The sound chunk (WAV's data, AIFF's SSND).
    std::uint64_t soundStart = 0; // where its samples start
    std::uint64_t soundBytes = 0; // the bytes it gives them, as its header states
    std::int32_t ssndOffset = 0;  // AIFF: the offset it states
    bool samplesOutside = false;  // AIFF: that offset puts them outside the chunk

    bool hasDs64 = false;
    std::uint64_t ds64DataBytes = 0; // RF64: the data size its ds64 chunk gives
};

Header readHeader (const Source& source)
{
    Header header;
    HeaderBytes bytes (source);
    unsigned char b[64];
    if (!bytes.get (0, b, 12))
        return header;
    if ((isId (b, "RIFF") || isId (b, "RF64")) && isId (b + 8, "WAVE"))
        header.container = isId (b, "RF64") ? Container::rf64 : Container::riff;
    else if (isId (b, "FORM") && (isId (b + 8, "AIFF") || isId (b + 8, "AIFC")))
        header.container = Container::aiff;
    else
        return header;
    const bool aiff = header.container == Container::aiff;
    header.aifc = aiff && isId (b + 8, "AIFC");
    const auto fileSize = (std::uint64_t)source.size;

    for (std::uint64_t at = 12; bytes.get (at, b, 8);)
    {
        if (!std::all_of (b, b + 4, [] (unsigned char c) { return c >= 0x20 && c < 0x7f; }))
            break;
        const auto payload = at + 8;
        std::uint64_t chunkBytes = aiff ? big32 (b + 4) : little32 (b + 4);
        const auto fieldBytes = (int)std::min<std::uint64_t> (chunkBytes, 40);
        unsigned char f[40] = {};
        const bool fieldsThere = bytes.get (payload, f, fieldBytes);

        if (isId (b, aiff ? "COMM" : "fmt "))
        {
            ++header.formatChunks;
            header.formatAt = payload;
            header.formatBytes = chunkBytes;
            const int needed = aiff ? 18 : 16; // an AIFC's compression type, when missing, is none
            header.formatTooShort = header.formatTooShort || !fieldsThere || fieldBytes < needed;
            header.channels = aiff ? big16 (f) : little16 (f + 2);
            header.bits = aiff ? big16 (f + 6) : little16 (f + 14);
            header.wavRate = little32 (f + 4);
            header.aiffFrames = big32 (f + 2);
            std::memcpy (header.aiffRate, f + 8, 10);
        }
        else if (isId (b, aiff ? "SSND" : "data"))
        {
            ++header.soundChunks;
            if (aiff)
            {
                header.ssndOffset = (std::int32_t)big32 (f);
                const auto room = chunkBytes < 8 ? 0 : chunkBytes - 8;
                header.samplesOutside = !fieldsThere || chunkBytes < 8 || header.ssndOffset < 0 ||
                                        (std::uint64_t)header.ssndOffset > room;
                header.soundStart = payload + 8 + (std::uint64_t)std::max (0, (int)header.ssndOffset);
                header.soundBytes = header.samplesOutside ? 0 : room - (std::uint64_t)header.ssndOffset;
            }
            else
            {
                // RF64 states a size too large for 32 bits as 0xffffffff, and the size in its ds64.
                if (header.container == Container::rf64 && chunkBytes == 0xffffffff && header.hasDs64)
                    chunkBytes = header.ds64DataBytes;
                header.soundStart = payload;
                header.soundBytes = chunkBytes;
            }
        }
        else if (isId (b, "ds64") && header.container == Container::rf64 && fieldsThere && fieldBytes >= 24)
        {
            header.hasDs64 = true;
            header.ds64DataBytes = little64 (f + 8);
        }

        if (chunkBytes > fileSize - payload)
            break; // it runs to the end of the file or past it
        at = payload + chunkBytes + (chunkBytes & 1);
    }
    return header;
}

// An AIFF's rate, an 80-bit extended float: whole or not, and as text that reads back as the same
// number (what the file states, not a rounding of it).
struct Rate
{
    bool wholeInRange = false;
    int hertz = 0;
    std::string text;
};

Rate aiffRate (const unsigned char* b)
{
    const bool negative = (b[0] & 0x80) != 0;
    const int exponent = ((b[0] & 0x7f) << 8) | b[1];
    std::uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i)
        mantissa = mantissa << 8 | b[i];

    Rate rate;
    const int shift = exponent - 16383 - 63; // the value is mantissa * 2^shift
    if (!negative && exponent != 0x7fff && shift < 0 && shift > -64 &&
        (mantissa & ((std::uint64_t{1} << -shift) - 1)) == 0)
    {
        const auto whole = mantissa >> -shift;
        rate.wholeInRange = whole >= lowestRate && whole <= highestRate;
        rate.hertz = rate.wholeInRange ? (int)whole : 0;
        rate.text = std::to_string (whole);
        return rate;
    }
    if (mantissa == 0 && exponent != 0x7fff)
    {
        rate.text = negative ? "-0" : "0";
        return rate;
    }
    long double value = exponent == 0x7fff ? ((mantissa << 1) == 0 ? HUGE_VALL : NAN)
                                           : std::ldexp ((long double)mantissa, std::max (shift, -16500));
    value = negative ? -value : value;
    // The shortest text that reads back as the same number: as a double where the rate is one (as a
    // writer that works in doubles states it), else at the 80-bit float's own precision.
    char text[64] = {};
    const bool isDouble = (long double)(double)value == value;
    for (int digits = 1; digits <= 21; ++digits)
    {
        std::snprintf (text, sizeof (text), "%.*Lg", digits, value);
        const bool readsBack = isDouble ? (long double)std::strtod (text, nullptr) == value
                                        : std::strtold (text, nullptr) == value;
        if (readsBack || !std::isfinite (value))
            break;
    }
    rate.text = text;
    return rate;
}

// The bytes a sample of libsndfile's subformat takes, or 0 for one this host does not read.
int bytesPerSample (int subformat)
{
    switch (subformat)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    default:
        return 0;
    }
}
// The header libsndfile reads: the file's own format chunk, whole, and a sound chunk's header giving the
// `held` bytes of sound that follow it (an SSND's offset and block size as none, an RF64's sizes in its
// ds64), in the file's own kind of container.
std::vector<unsigned char> headerToRead (const Header& header, const unsigned char* format,
                                         std::uint64_t held)
{
    std::vector<unsigned char> head;
    const bool aiff = header.container == Container::aiff, rf64 = header.container == Container::rf64;
    const auto put = [&] (std::uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            head.push_back ((unsigned char)(value >> (8 * (aiff ? bytes - 1 - i : i))));
    };
    const auto id = [&] (const char* name) { head.insert (head.end(), name, name + 4); };
    const auto formatBytes = header.formatBytes + (header.formatBytes & 1);
    const auto soundHeaderBytes = aiff ? 16 : 8;
    const auto containerBytes = 4 + (rf64 ? 36 : 0) + 8 + formatBytes + soundHeaderBytes + held;

    id (aiff ? "FORM" : rf64 ? "RF64" : "RIFF");
    put (rf64 ? 0xffffffff : containerBytes, 4);
    id (aiff ? (header.aifc ? "AIFC" : "AIFF") : "WAVE");
    if (rf64)
    {
        id ("ds64");
        put (28, 4);
        put (containerBytes, 8);
        put (held, 8);
        put (0, 8); // the sample count, which libsndfile does not use
        put (0, 4); // no table
    }
    id (aiff ? "COMM" : "fmt ");
    put (header.formatBytes, 4);
    head.insert (head.end(), format, format + header.formatBytes);
    if ((header.formatBytes & 1) != 0)
        head.push_back (0);
    id (aiff ? "SSND" : "data");
    put (aiff ? held + 8 : rf64 ? 0xffffffff : held, 4);
    if (aiff)
        put (0, 8);
    return head;
}
} // namespace

void InputFile::SndfileCloser::operator() (void* file) const
{
    sf_close (static_cast<SNDFILE*> (file));
}

InputFile::~InputFile() = default;

std::unique_ptr<InputFile> InputFile::open (const std::string& path, std::string& problem)
{
    std::unique_ptr<InputFile> input (new InputFile());
    input->name = path;
    input->source = std::make_unique<Source>();
    auto& source = *input->source;
    const auto& name = input->name;

    // Non-blocking, so that a FIFO given as the input cannot hold the open; only a regular file is read.
    source.fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status = {};
    if (source.fd < 0 || ::fstat (source.fd, &status) != 0 || !S_ISREG (status.st_mode))
    {
        problem = "cannot open " + name;
        return nullptr;
    }
    source.size = (std::int64_t)status.st_size;

    const auto refuse = [&] (const std::string& why)
    {
        problem = why;
        return nullptr;
    };
    const std::string cannotRead =
        "cannot read " + name + ": not a WAV or AIFF file of integer or float samples that this host reads";

    const auto header = readHeader (source);
    if (header.container == Container::unknown)
        return refuse (cannotRead);
    const bool aiff = header.container == Container::aiff;
    const std::string formatChunk = aiff ? "format (COMM) chunk" : "format (fmt) chunk";
    const std::string soundChunk = aiff ? "sound-data (SSND) chunk" : "data chunk";
    // A file with two of either is not one sound in one format: it is refused, not guessed at.
    if (header.formatChunks != 1 || header.soundChunks != 1)
    {
        const bool format = header.formatChunks != 1;
        const auto count = format ? header.formatChunks : header.soundChunks;
        const auto& chunk = format ? formatChunk : soundChunk;
        return refuse (count == 0 ? name + " has no " + chunk
                                  : name + " has " + std::to_string (count) + " " + chunk +
                                        "s; this host renders a file with one");
    }
    if (header.formatTooShort || header.formatBytes > 1024)
        return refuse ("cannot read " + name + ": its " + formatChunk + " of " +
                       std::to_string (header.formatBytes) + " bytes does not hold a format");
    if (header.samplesOutside)
        return refuse (name + " has a " + soundChunk + " whose offset of " +
                       std::to_string (header.ssndOffset) + " bytes puts its samples outside it");
    if (header.container == Container::rf64 && !header.hasDs64)
        return refuse ("cannot read " + name + ": an RF64 file without the ds64 chunk that gives its sizes");

    // libsndfile reads the format chunk and the sound that the file holds of what the chunk states.
    std::vector<unsigned char> format ((size_t)header.formatBytes);
    if (source.readAt (format.data(), (std::int64_t)format.size(), (std::int64_t)header.formatAt) !=
        (std::int64_t)format.size())
        return refuse ("cannot read " + name);
    const auto available =
        (std::uint64_t)source.size - std::min ((std::uint64_t)source.size, header.soundStart);
    const auto heldBytes = std::min (header.soundBytes, available);
    source.head = headerToRead (header, format.data(), heldBytes);
    source.soundAt = (std::int64_t)header.soundStart;
    source.soundBytes = (std::int64_t)heldBytes;

    SF_VIRTUAL_IO io = {sourceLength, sourceSeek, sourceRead, sourceWrite, sourceTell};
    SF_INFO info = {};
    input->sndfile.reset (sf_open_virtual (&io, SFM_READ, &info, &source));
    if (input->sndfile == nullptr)
        return refuse (cannotRead + " (libsndfile: " + sf_strerror (nullptr) + ")");
    auto* file = static_cast<SNDFILE*> (input->sndfile.get());

    const int type = info.format & SF_FORMAT_TYPEMASK, subformat = info.format & SF_FORMAT_SUBMASK;
    const bool sameContainer = aiff ? type == SF_FORMAT_AIFF
                               : header.container == Container::rf64
                                   ? type == SF_FORMAT_RF64
                                   : type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX;
    const int sampleBytes = bytesPerSample (subformat);
    if (!sameContainer || sampleBytes == 0)
        return refuse (cannotRead);

    // The samples as the header states them must be the ones libsndfile decodes: samples smaller than
    // their bytes (12 bits in two, 20 in three) are read as their bytes, which hold them left-justified,
    // exactly as both formats store them; a float of any other size than 32 bits would be read as
    // something it is not.
    const bool isFloat = subformat == SF_FORMAT_FLOAT;
    if (header.bits <= 0 || (header.bits + 7) / 8 != sampleBytes || (isFloat && header.bits != 32))
        return refuse (name + " holds " + std::to_string (header.bits) + "-bit " +
                       (isFloat ? "float" : "integer") +
                       " samples; this host reads integer samples of up to 32 bits and 32-bit float samples");

    // The rate as the file states it: libsndfile makes an AIFF's 80-bit rate a whole number.
    const auto rate = aiff ? aiffRate (header.aiffRate)
                           : Rate{header.wavRate >= lowestRate && header.wavRate <= highestRate,
                                  (int)header.wavRate, std::to_string (header.wavRate)};
    if (!rate.wholeInRange)
        return refuse (name + " has a sample rate of " + rate.text +
                       " Hz; this host renders whole rates from 8000 to 768000 Hz");
    if (info.samplerate != rate.hertz || info.channels != header.channels)
        return refuse (cannotRead + " (its header and libsndfile disagree on its format)");
    if (info.channels != 1 && info.channels != 2)
        return refuse (name + " has " + std::to_string (info.channels) +
                       " channels; the plug-in takes a mono or a stereo file, so split or mix it first");

    // What the header promises (an AIFF's COMM, a WAV's data chunk), and what the file holds of it.
    const auto frameBytes = (std::uint64_t) (info.channels * sampleBytes);
    const auto promised = aiff ? (std::uint64_t)header.aiffFrames : header.soundBytes / frameBytes;
    const auto held = heldBytes / frameBytes;
    if (promised == 0)
        return refuse (name + " holds no samples");
    if (held < promised)
        return refuse (name + " is cut short: it holds " + std::to_string (held) +
                       " samples per channel, fewer than the " + std::to_string (promised) +
                       " its header promises");
    if (info.frames < (sf_count_t)promised)
        return refuse (cannotRead + " (libsndfile finds " + std::to_string (info.frames) + " samples in it)");

    // libsndfile must read the samples from the sound's start: read the first frame and see where it
    // came from (libsndfile itself looked at the sound's first bytes while it opened the file), then
    // start again.
    float first[2] = {};
    source.firstSoundRead = -1;
    if (sf_readf_float (file, first, 1) != 1 || source.firstSoundRead != (std::int64_t)source.head.size())
        return refuse (cannotRead + " (libsndfile does not read its sound from its start)");
    if (sf_seek (file, 0, SEEK_SET) != 0)
        return refuse ("cannot read " + name + ": libsndfile cannot return to its first sample");

    input->channelCount = info.channels;
    input->rate = rate.hertz;
    input->frameCount = (std::int64_t)promised;
    input->interleaved.reset (new float[(size_t)(framesPerRead * info.channels)]);
    return input;
}

bool InputFile::read (float* const* channelData, std::int64_t start, int count, std::string& problem)
{
    auto* file = static_cast<SNDFILE*> (sndfile.get());
    const auto fail = [&]
    {
        problem = "cannot read " + name + ": the file ended before the samples its header promises";
        return false;
    };
    if (start < 0 || count < 0 || start > frameCount - count)
        return fail();
    // The render reads on from where it stopped, or a little before (a block that ran past a stretch).
    if (start != position && sf_seek (file, start, SEEK_SET) != start)
        return fail();
    position = start;
    for (int done = 0; done < count;)
    {
        const int wanted = std::min (framesPerRead, count - done);
        if (sf_readf_float (file, interleaved.get(), wanted) != wanted)
            return fail();
        for (int channel = 0; channel < channelCount; ++channel)
            for (int i = 0; i < wanted; ++i)
                channelData[channel][done + i] = interleaved[(size_t)(i * channelCount + channel)];
        done += wanted;
        position += wanted;
    }
    return true;
}
} // namespace vardleinput
