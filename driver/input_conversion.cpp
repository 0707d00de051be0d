#include "input_conversion.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "processor_count.h"
#include "sample_conversion.h"

namespace {

// More conversion threads gain nothing: the encoder's own take the rest of
// the machine, and each one's jobs in flight cost memory.
constexpr unsigned kMostConversionThreads = 4;

unsigned conversionThreads() { return std::min(platform::usableProcessorCount(), kMostConversionThreads); }

// A read that ends before a length measured at the start is a file cut
// short while it was read, as in the loop for samples taken as they are.
DataReader readerOf(const EncodingRun& run) {
    std::FILE* input = run.input;
    const bool lengthMeasured = run.lengthMeasured;
    return [input, lengthMeasured](std::uint8_t* bytes, std::size_t count, bool* failed) {
        const std::size_t got = std::fread(bytes, 1, count, input);
        *failed = std::ferror(input) != 0 || (lengthMeasured && got < count);
        return got;
    };
}

}  // namespace

bool isTakenAsItIs(const InputFormat& format) {
    return format.kind == SampleKind::pcm16 && format.validBits == 16 && format.sampleRate == kOutputRate &&
           format.channels == 2;
}

bool setUpConversion(EncodingRun& run) {
    std::printf("Converting %s to 44100 Hz, 2 channels, 16-bit\n", describeInputFormat(run.inputFormat).c_str());
    ConversionSetUp outcome = ConversionSetUp::ready;
    std::string resamplerError;
    run.conversion = createSampleConversion(run.inputFormat, readerOf(run), run.dataLength, conversionThreads(),
                                            &outcome, &resamplerError);
    if (outcome == ConversionSetUp::noResampler) {
        std::fprintf(stderr, "Error setting up the resampler (%s)", resamplerError.c_str());
        return false;
    }
    if (run.conversion == nullptr) {
        std::fputs("Out of memory", stdout);
        return false;
    }
    return true;
}
