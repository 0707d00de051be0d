/*
 * Builds WAV files as byte vectors and writes them to disk. Plain PCM takes a short path: writeWav
 * puts the fixed header of wavHeader before the samples. Other layouts are described by a
 * HeaderShape, from which wavHeaderOf and wavTrailerOf make the bytes before and after the
 * samples, and wavFileOf joins the three; the ADPCM file is made this way. The header counts the
 * trailer in its RIFF size, so both need the same shape and the same data size.
 */
#include "tone_wav.h"

#include "adpcm_0x0011_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace tone_wav {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFullScale = 32767.0;

// Lowest byte first; bits above the width are dropped. The width may be at most 4, since a shift
// by 32 or more is undefined for a 32-bit value.
void putLittleEndian(std::vector<std::uint8_t>* bytes, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Takes exactly four characters and looks for no terminator, so shorter text must come through
// putId.
void putText(std::vector<std::uint8_t>* bytes, const char* text) {
    for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<std::uint8_t>(text[i]));
}

void putLittleEndian64(std::vector<std::uint8_t>* bytes, std::uint64_t value) {
    putLittleEndian(bytes, static_cast<std::uint32_t>(value), 4);
    putLittleEndian(bytes, static_cast<std::uint32_t>(value >> 32), 4);
}

// Forces any id to four bytes, so that the fields behind it keep their offsets: "abc" gets a
// trailing space, "abcde" loses its last letter.
void putId(std::vector<std::uint8_t>* bytes, const std::string& id) {
    const std::string padded = (id + "    ").substr(0, 4);
    putText(bytes, padded.c_str());
}

// The size field leaves the pad byte out: a 5-byte body is announced as 5 but takes 8 + 5 + 1 = 14
// bytes.
void putChunk(std::vector<std::uint8_t>* bytes, const Chunk& chunk) {
    putId(bytes, chunk.id);
    putLittleEndian(bytes, static_cast<std::uint32_t>(chunk.body.size()), 4);
    bytes->insert(bytes->end(), chunk.body.begin(), chunk.body.end());
    if (chunk.body.size() % 2 != 0) bytes->push_back(0);
}

// withDs64 is enough by itself: a file that still says "RIFF" then gets the ds64 chunk and the
// 0xFFFFFFFF size fields too.
bool isRf64(const HeaderShape& shape) { return shape.withDs64 || shape.riffId == "RF64" || shape.riffId == "BW64"; }

// The sub-format GUID of PCM and its kin: the format tag, then
// 0000-0010-8000-00AA00389B71, the first three fields little-endian.
void putSubFormat(std::vector<std::uint8_t>* bytes, const HeaderShape& shape) {
    putLittleEndian(bytes, shape.subFormatTag, 2);
    putLittleEndian(bytes, 0, 2);
    putLittleEndian(bytes, 0, 2);
    putLittleEndian(bytes, 0x0010, 2);
    const std::uint8_t tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // XOR with a nonzero value changes each byte of the tail (0x80 becomes 0xDA), while the format
    // tag in front stays readable.
    for (std::uint8_t byte : tail) bytes->push_back(shape.subFormatOfAnotherFamily ? byte ^ 0x5A : byte);
}

Chunk formatChunk(const HeaderShape& shape) {
    // Bits are rounded up to whole bytes: 12-bit stereo gives 2 * 2 = 4.
    const unsigned blockAlign = shape.blockAlign != 0 ? shape.blockAlign : shape.channels * ((shape.bitsPerSample + 7) / 8);
    std::vector<std::uint8_t> body;
    putLittleEndian(&body, shape.formatTag, 2);
    putLittleEndian(&body, shape.channels, 2);
    putLittleEndian(&body, shape.sampleRate, 4);
    putLittleEndian(&body, shape.bytesPerSecond != 0 ? shape.bytesPerSecond : shape.sampleRate * blockAlign, 4);
    putLittleEndian(&body, blockAlign, 2);
    putLittleEndian(&body, shape.bitsPerSample, 2);
    // The extra size counts what follows these 18 bytes: 0 for a chunk of 18, 22 for one of 40.
    if (shape.formatBytes >= 18) putLittleEndian(&body, shape.formatBytes - 18, 2);
    if (shape.formatBytes >= 40 && shape.formatTag == 0xFFFE) {
        putLittleEndian(&body, shape.validBits, 2);
        const std::uint32_t mask = shape.channelMask != 0 ? shape.channelMask : shape.channels == 1 ? 0x4 : 0x3;
        putLittleEndian(&body, mask, 4);
        putSubFormat(&body, shape);
    } else if (shape.formatBytes >= 18) {
        body.insert(body.end(), shape.formatExtension.begin(), shape.formatExtension.end());
    }
    // Makes the body agree with formatBytes whatever was put in: a short one is filled with zeros,
    // a long one is cut.
    body.resize(shape.formatBytes, 0);
    return Chunk{"fmt ", body};
}

// Saturates, because a plain cast would wrap a size beyond 32 bits to a small, believable number.
std::uint32_t clamped(std::uint64_t size) { return size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<std::uint32_t>(size); }

}  // namespace

Chunk chunkOf(const std::string& id, std::size_t size) {
    Chunk chunk{id, std::vector<std::uint8_t>(size)};
    for (std::size_t i = 0; i < size; ++i) chunk.body[i] = static_cast<std::uint8_t>('a' + i % 26);
    return chunk;
}

HeaderShape formatShape(std::uint32_t sampleRate, unsigned channels, unsigned bitsPerSample,
                        std::uint16_t formatTag) {
    HeaderShape shape;
    shape.sampleRate = sampleRate;
    shape.channels = channels;
    shape.bitsPerSample = bitsPerSample;
    shape.formatTag = formatTag;
    return shape;
}

std::vector<std::uint8_t> wavTrailerOf(const HeaderShape& shape, std::uint64_t dataBytes) {
    std::vector<std::uint8_t> trailer;
    // The data chunk's pad byte belongs here because the header ends right at the first sample.
    if (shape.withData && dataBytes % 2 != 0) trailer.push_back(0);
    for (const Chunk& chunk : shape.afterData) putChunk(&trailer, chunk);
    if (shape.withFormat && shape.formatAfterData) putChunk(&trailer, formatChunk(shape));
    return trailer;
}

std::vector<std::uint8_t> wavHeaderOf(const HeaderShape& shape, std::uint64_t dataBytes) {
    const bool rf64 = isRf64(shape);
    std::vector<std::uint8_t> body;  // everything behind "RIFF" and its size
    putId(&body, shape.waveId);
    if (rf64) {
        // Its sizes are known only once the rest is laid out: a placeholder.
        putChunk(&body, Chunk{"ds64", std::vector<std::uint8_t>(28)});
    }
    for (const Chunk& chunk : shape.beforeFormat) putChunk(&body, chunk);
    if (shape.withFormat && !shape.formatAfterData) putChunk(&body, formatChunk(shape));
    for (const Chunk& chunk : shape.beforeData) putChunk(&body, chunk);
    if (shape.withData) {
        putText(&body, "data");
        // A given size wins, even in RF64, so a header can state a size that differs from the
        // data.
        const std::uint32_t field = shape.dataSizeGiven ? shape.dataSizeField : rf64 ? 0xFFFFFFFF : clamped(dataBytes);
        putLittleEndian(&body, field, 4);
    }
    // Everything behind the RIFF size field counts. The default shape with 10 sample bytes gives 4
    // + 24 + 8 = 36 for the body, plus 10, so 46.
    const std::uint64_t riffSize =
        body.size() + (shape.withData ? dataBytes : 0) + wavTrailerOf(shape, dataBytes).size();
    if (rf64) {
        std::vector<std::uint8_t> ds64;
        putLittleEndian64(&ds64, riffSize);
        putLittleEndian64(&ds64, dataBytes);
        const unsigned frameBytes = shape.channels * ((shape.bitsPerSample + 7) / 8);
        putLittleEndian64(&ds64, frameBytes == 0 ? 0 : dataBytes / frameBytes);
        // Skips the 4-byte wave id and the 8-byte chunk header, which works only while ds64 is the
        // first chunk. The three values fill 24 of its 28 bytes; the last four stay zero.
        std::copy(ds64.begin(), ds64.end(), body.begin() + 4 + 8);
    }
    std::vector<std::uint8_t> header;
    putId(&header, shape.riffId);
    putLittleEndian(&header, rf64 ? 0xFFFFFFFF : clamped(riffSize), 4);
    header.insert(header.end(), body.begin(), body.end());
    return header;
}

std::vector<std::uint8_t> wavFileOf(const HeaderShape& shape, const std::vector<std::uint8_t>& sampleBytes) {
    std::vector<std::uint8_t> file = wavHeaderOf(shape, sampleBytes.size());
    if (shape.withData) file.insert(file.end(), sampleBytes.begin(), sampleBytes.end());
    const std::vector<std::uint8_t> trailer = wavTrailerOf(shape, sampleBytes.size());
    file.insert(file.end(), trailer.begin(), trailer.end());
    return file;
}

std::vector<std::uint8_t> adpcm0x0011WavOf(const std::vector<std::int16_t>& samples, unsigned channels,
                                           std::uint32_t sampleRate) {
    // At 44100 Hz in stereo this is 256 * 2 * 4 = 2048. The division drops the fraction, and the
    // max keeps rates below 11025 Hz, such as 8000, from giving a block of zero bytes.
    const unsigned blockAlign = 256 * channels * std::max(1u, sampleRate / 11025);
    const unsigned perBlock = adpcm0x0011SamplesPerBlock(channels, blockAlign);
    HeaderShape shape = formatShape(sampleRate, channels, 4, 0x0011);
    shape.blockAlign = blockAlign;
    // Multiplied in 64 bits, as rate times block size can pass 32 bits before the division. For
    // 44100 Hz stereo: 44100 * 2048 / 2041 = 44251.
    shape.bytesPerSecond = static_cast<std::uint32_t>(std::uint64_t{sampleRate} * blockAlign / perBlock);
    // The 16 basic bytes, the 2-byte extra size and the 2-byte samples per block added next.
    shape.formatBytes = 20;
    putLittleEndian(&shape.formatExtension, perBlock, 2);
    Chunk fact{"fact", {}};
    // Counts frames before the encoder pads the last block, so a reader can drop the padding.
    putLittleEndian(&fact.body, static_cast<std::uint32_t>(samples.size() / channels), 4);
    shape.beforeData.push_back(fact);
    return wavFileOf(shape, encodeAdpcm0x0011(samples, channels, blockAlign));
}

std::vector<std::uint8_t> wavHeader(std::uint32_t dataBytes, unsigned channels, std::uint32_t sampleRate,
                                    unsigned bitsPerSample) {
    const std::uint32_t blockAlign = channels * bitsPerSample / 8;
    std::vector<std::uint8_t> header;
    putText(&header, "RIFF");
    // 36 is "WAVE" (4), the fmt chunk with its header (24) and the data chunk's header (8).
    putLittleEndian(&header, 36 + dataBytes, 4);
    putText(&header, "WAVE");
    putText(&header, "fmt ");
    putLittleEndian(&header, 16, 4);
    putLittleEndian(&header, 1, 2);  // PCM
    putLittleEndian(&header, channels, 2);
    putLittleEndian(&header, sampleRate, 4);
    putLittleEndian(&header, sampleRate * blockAlign, 4);
    putLittleEndian(&header, blockAlign, 2);
    putLittleEndian(&header, bitsPerSample, 2);
    putText(&header, "data");
    putLittleEndian(&header, dataBytes, 4);
    return header;
}

std::vector<std::int16_t> toneSamples(const Tone& tone) {
    // Rounded, so that a product falling just short of a whole number does not lose a frame.
    const auto frames = static_cast<std::size_t>(std::llround(tone.seconds * tone.sampleRate));
    std::vector<std::int16_t> samples;
    samples.reserve(frames * tone.channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / tone.sampleRate;
        for (unsigned channel = 0; channel < tone.channels; ++channel) {
            const double hertz = channel == 0 ? tone.leftHertz : tone.rightHertz;
            // An amplitude within [-1, 1] keeps the rounded value inside 16 bits; nothing clips it
            // here.
            const double value = tone.amplitude * kFullScale * std::sin(2.0 * kPi * hertz * t);
            samples.push_back(static_cast<std::int16_t>(std::lround(value)));
        }
    }
    return samples;
}

bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples, unsigned channels,
              std::uint32_t sampleRate) {
    std::vector<std::uint8_t> bytes = wavHeader(static_cast<std::uint32_t>(samples.size() * 2), channels, sampleRate);
    bytes.reserve(bytes.size() + samples.size() * 2);
    for (const std::int16_t value : samples) putLittleEndian(&bytes, static_cast<std::uint16_t>(value), 2);
    return writeBytes(path, bytes);
}

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first in the condition so that it also runs after a short write. Its result
    // counts because buffered bytes may reach the disk only then. A failure can leave a partial
    // file behind.
    return std::fclose(file) == 0 && written;
}

}  // namespace tone_wav
