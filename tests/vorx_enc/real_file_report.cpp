// real_file_report SOURCE.wav OUTPUT.mp3: one Markdown row that holds a
// converted file against its source, for tests/tools/real_files.sh. The
// source is read with the program's own header reader and decoders; the
// MP3 with libmpg123 (gapless). Not a test: the script prints the rows.
//
//   | source format | frames | expected at 44100 Hz | decoded | level L, R (dBFS) source | decoded |

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "channel_mixdown.h"
#include "memory_byte_source.h"
#include "mp3_check.h"
#include "sample_decoder.h"
#include "wav_header.h"

namespace {

double levelDb(double sumSquares, std::size_t count) {
    if (count == 0 || sumSquares <= 0) return -999.0;
    return 10 * std::log10(sumSquares / static_cast<double>(count));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: real_file_report SOURCE.wav OUTPUT.mp3\n", stderr);
        return 2;
    }
    const std::vector<std::uint8_t> file = mp3_check::readFile(argv[1]);
    std::size_t position = 0;
    const WavLayout layout = readWavHeader(byteSourceOver(file, &position), file.size());
    if (layout.verdict != WavVerdict::accepted) {
        std::printf("| %s | refused: %s |\n", argv[1], wavRefusalMessage(layout, argv[1]).c_str());
        return 0;
    }
    const InputFormat& format = layout.input;
    const std::size_t dataBytes = static_cast<std::size_t>(std::min<std::uint64_t>(layout.dataLength, file.size() - position));
    const std::size_t decodable = static_cast<std::size_t>(framesInBytes(format, dataBytes));
    std::vector<float> decoded(decodable * format.channels);
    decodeBlocks(format, file.data() + position, dataBytes, decoded.data());
    const std::size_t frames = std::min<std::size_t>(decodable, static_cast<std::size_t>(format.totalFrames));

    // The source's two sides as the conversion mixes them (mono on both).
    const ChannelMix mix = channelMixFor(format.channels, format.channelMask);
    std::vector<float> mixed(frames * mix.outputChannels);
    mixChannels(mix, decoded.data(), frames, mixed.data());
    double source[2] = {0, 0};
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (unsigned side = 0; side < 2; ++side) {
            const double value = mixed[frame * mix.outputChannels + (mix.outputChannels == 1 ? 0 : side)] / 32768.0;
            source[side] += value * value;
        }
    }

    const mp3_check::Decoded mp3 = mp3_check::decodeFile(argv[2], true);
    const std::size_t mp3Frames = mp3.channels == 2 ? mp3.samples.size() / 2 : 0;
    double out[2] = {0, 0};
    for (std::size_t frame = 0; frame < mp3Frames; ++frame) {
        for (unsigned side = 0; side < 2; ++side) out[side] += double{mp3.samples[2 * frame + side]} * mp3.samples[2 * frame + side];
    }
    const long long expected = std::llround(static_cast<double>(frames) * 44100.0 / format.sampleRate);
    std::printf("| %s | %llu | %lld | %zu | %.2f, %.2f | %.2f, %.2f |\n", describeInputFormat(format).c_str(),
                static_cast<unsigned long long>(frames), expected, mp3Frames, levelDb(source[0], frames),
                levelDb(source[1], frames), levelDb(out[0], mp3Frames), levelDb(out[1], mp3Frames));
    return 0;
}
