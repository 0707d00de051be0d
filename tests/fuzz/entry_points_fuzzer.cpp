// Drives vorx_enc's entry points with random call sequences, counts and
// samples, against a model of what each handle may still do. Every call
// must stay inside the buffer it is given (a guard region follows it),
// every misuse must come back as a non-zero code, every proper use as 0,
// and a stream fed and flushed properly must give a file that its tag
// writer accepts.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vorx_enc/vorx_enc.h"
#include "fixed_stream_settings.h"
#include "fuzz_support.h"
#include "pipeline/stream_bounds.h"

namespace {

// Model of one handle's life. beDeinitStream takes open to flushed, and beCloseStream then takes
// flushed to closedWithRecord, from which the tag can still be written. Closing an open stream
// leads straight to released, as does an accepted beWriteInfoTag from flushed or closedWithRecord.
// A released handle must be refused by every later call that takes one.
enum class State { open, flushed, closedWithRecord, released };

// Pairs what beInitStream handed out with the model's view of the handle. The sizes stay usable
// after release, so a stale handle can still be tried with a buffer of the right size.
struct Stream {
    StreamHandle handle = 0;
    std::uint32_t samplesPerChunk = 0;
    std::uint32_t outputBufferSize = 0;
    State state = State::open;
    std::string output;  // every byte handed out, in order
};

// Counts every stream a session has started, released ones included, because entries are never
// removed from the list.
constexpr std::size_t kMostStreams = 4;
constexpr std::size_t kMostCalls = 96;

// An output buffer of exactly the promised size, followed by a guard region
// that no call may touch.
class GuardedBuffer {
public:
    // The parentheses matter: this is size + 64 bytes, each set to the pattern. For a size of 16
    // the vector holds 80 bytes, and check() looks at indexes 16 to 79.
    explicit GuardedBuffer(std::uint32_t size) : size_(size), bytes_(size + kGuardBytes, kPattern) {}
    std::uint8_t* data() { return bytes_.data(); }
    void check(const char* call) const {
        for (std::size_t i = size_; i < bytes_.size(); ++i) {
            if (bytes_[i] != kPattern) fuzz_support::fail(call, "wrote past outputBufferSize");
        }
    }

private:
    static constexpr std::size_t kGuardBytes = 64;
    static constexpr std::uint8_t kPattern = 0xa5;
    std::uint32_t size_;
    std::vector<std::uint8_t> bytes_;
};

// The record exactly as vorx_demo fills it.
const StreamSettings kProgramSettings = fixedStreamSettings();

void expect(bool condition, const char* call, const char* what) {
    if (!condition) fuzz_support::fail(call, what);
}

// Draws one of four kinds of record: the fixed one, one with picked rates and modes, one with
// arbitrary format, size and version fields, or one overlaid with raw bytes. An exhausted input
// draws 0 and so gives the fixed record.
StreamSettings chosenSettings(FuzzedDataProvider& data) {
    StreamSettings settings = fixedStreamSettings();
    switch (data.ConsumeIntegralInRange(0, 3)) {
        case 0:
            break;
        case 1: {
            static const std::uint32_t rates[] = {32000, 44100, 48000, 22050, 0};
            static const std::uint32_t bitrates[] = {32, 64, 128, 160, 256, 320, 8, 0};
            settings.sampleRate = data.PickValueInArray(rates);
            settings.bitrate = data.PickValueInArray(bitrates);
            settings.mode = data.ConsumeIntegralInRange<std::uint32_t>(0, 4);
            break;
        }
        case 2:
            settings.recordFormat = data.ConsumeIntegral<std::uint32_t>();
            settings.recordSize = data.ConsumeIntegral<std::uint32_t>();
            settings.mpegVersion = data.ConsumeIntegral<std::uint32_t>();
            break;
        default: {
            // Near the end of the input this can return fewer bytes than asked for. Only that many
            // are copied, and the rest of the record keeps its fixed values; the copy is skipped
            // when there are none.
            const std::vector<std::uint8_t> raw = data.ConsumeBytes<std::uint8_t>(sizeof settings);
            if (!raw.empty()) std::memcpy(&settings, raw.data(), raw.size());
            break;
        }
    }
    return settings;
}

class Session {
public:
    explicit Session(FuzzedDataProvider& data) : data_(data) {}

    void run() {
        // Stops after 96 calls or when the input is used up, whichever comes first. finish() runs
        // either way.
        for (std::size_t call = 0; call < kMostCalls && data_.remaining_bytes() > 0; ++call) {
            switch (data_.ConsumeIntegralInRange(0, 7)) {
                case 0: initStream(); break;
                case 1: encodeChunk(); break;
                case 2: deinitStream(); break;
                case 3: closeStream(); break;
                case 4: writeInfoTag(); break;
                case 5: writeVbrHeader(); break;
                case 6: version(); break;
                default: unknownHandle(); break;
            }
        }
        finish();
    }

private:
    // A stream of ours, or null for a handle that was never handed out.
    Stream* pick() {
        if (streams_.empty()) return nullptr;
        // The upper bound is inclusive on purpose: with 3 streams the index is 0 to 3, and 3
        // stands for a handle that was never handed out. The pointer returned stays valid for the
        // whole call, since only initStream grows the vector and it does not use pick().
        const std::size_t index = data_.ConsumeIntegralInRange<std::size_t>(0, streams_.size());
        return index == streams_.size() ? nullptr : &streams_[index];
    }

    // Draws until the value differs from every handle in the list, released ones included, so that
    // a refusal can be demanded whatever the state of the streams.
    StreamHandle unknownHandleValue() {
        for (;;) {
            const StreamHandle handle = data_.ConsumeIntegral<StreamHandle>() ^ 0x5a5a0000u;
            bool known = false;
            for (const Stream& stream : streams_) known = known || stream.handle == handle;
            if (!known) return handle;
        }
    }

    // True for about one draw in sixteen, and also whenever the input is exhausted, because the
    // provider then returns the lower bound, 0. Calls made with the last bytes therefore tend to
    // take the null or foreign-file path.
    bool rarely() { return data_.ConsumeIntegralInRange(0, 15) == 0; }

    void initStream() {
        if (streams_.size() >= kMostStreams) return;
        StreamSettings settings = chosenSettings(data_);
        // Kept so that the check after the call can tell whether the library wrote to the record.
        // Acceptance is demanded only if the record is both unchanged and byte for byte the
        // program's own.
        const StreamSettings given = settings;
        // Marker values: a refused call must leave all three as they are, which the check on a
        // non-zero result relies on.
        std::uint32_t samplesPerChunk = 0xdeadbeef;
        std::uint32_t outputBufferSize = 0xdeadbeef;
        StreamHandle handle = 0xdeadbeef;
        if (rarely()) {
            const ResultCode result = beInitStream(nullptr, &samplesPerChunk, &outputBufferSize, &handle);
            expect(result != 0, "beInitStream", "accepted a null record");
            return;
        }
        const ResultCode result = beInitStream(&settings, &samplesPerChunk, &outputBufferSize, &handle);
        if (std::memcmp(&settings, &given, sizeof settings) == 0 &&
            std::memcmp(&given, &kProgramSettings, sizeof given) == 0) {
            expect(result == 0, "beInitStream", "refused the program's own settings");
        }
        if (result != 0) {
            expect(samplesPerChunk == 0xdeadbeef && outputBufferSize == 0xdeadbeef && handle == 0xdeadbeef,
                   "beInitStream", "a failed call changed its outputs");
            return;
        }
        // chosenCount depends on this: it draws from 1 to samplesPerChunk, a range that would be
        // upside down for 0.
        expect(samplesPerChunk > 0 && outputBufferSize > 0, "beInitStream", "asked for empty buffers");
        // The library's own bound for every setting and thread count.
        expect(samplesPerChunk <= (1u << 20) && outputBufferSize <= vorx::kLargestPublishedOutputBufferSize, "beInitStream",
               "asked for absurd buffers");
        // Released streams are compared too, so a handle may not come back within a session. The
        // model finds streams by handle, and a reused one would make a stale handle look live.
        for (const Stream& stream : streams_) {
            expect(stream.handle != handle, "beInitStream", "handed out a handle twice");
        }
        Stream stream;
        stream.handle = handle;
        stream.samplesPerChunk = samplesPerChunk;
        stream.outputBufferSize = outputBufferSize;
        streams_.push_back(stream);
    }

    // Leans towards the edges of the valid range. For samplesPerChunk 1152 the cases give 0, 1153,
    // any 32-bit value, 1, 1151, 1152 (two draws in ten) or something from 1 to 1152 (three in
    // ten). Where samplesPerChunk is 1, case 4 gives 0, which the caller counts as invalid.
    std::uint32_t chosenCount(const Stream& stream) {
        switch (data_.ConsumeIntegralInRange(0, 9)) {
            case 0: return 0;
            case 1: return stream.samplesPerChunk + 1;
            case 2: return data_.ConsumeIntegral<std::uint32_t>();
            case 3: return 1;
            case 4: return stream.samplesPerChunk - 1;
            case 5:
            case 6: return stream.samplesPerChunk;
            default: return data_.ConsumeIntegralInRange<std::uint32_t>(1, stream.samplesPerChunk);
        }
    }

    void encodeChunk() {
        Stream* stream = pick();
        // Streams that are flushed or closed but not released go on to the full path below, where
        // the state alone makes the call improper.
        if (stream == nullptr || stream->state == State::released) {
            const StreamHandle handle = stream == nullptr ? unknownHandleValue() : stream->handle;
            std::int16_t samples[4] = {};
            GuardedBuffer output(16);
            std::uint32_t produced = 0;
            expect(beEncodeChunk(handle, 4, samples, output.data(), &produced) != 0, "beEncodeChunk",
                   "accepted an unknown handle");
            output.check("beEncodeChunk");
            return;
        }
        const std::uint32_t count = chosenCount(*stream);
        // For an invalid count only one value is allocated, so the library has to refuse the count
        // before it reads samples: a count of 1153 against a chunk of 1152 has a single value
        // behind the pointer.
        const bool validCount = count >= 1 && count <= stream->samplesPerChunk;
        // Exactly as many values as asked for, so that reading one more shows.
        std::vector<std::int16_t> samples(validCount ? count : 1);
        // Two bytes per sample. If the input runs short, the remaining samples stay zero.
        const std::vector<std::uint8_t> bytes = data_.ConsumeBytes<std::uint8_t>(samples.size() * 2);
        if (!bytes.empty()) std::memcpy(samples.data(), bytes.data(), bytes.size());
        GuardedBuffer output(stream->outputBufferSize);
        std::uint32_t produced = 0xdeadbeef;
        const bool nullSamples = rarely();
        const bool nullOutput = rarely();
        const ResultCode result =
            beEncodeChunk(stream->handle, count, nullSamples ? nullptr : samples.data(),
                          nullOutput ? nullptr : output.data(), &produced);
        // Checked before the result is looked at, so the guard region must be intact after refused
        // calls as well.
        output.check("beEncodeChunk");
        const bool proper = stream->state == State::open && validCount && !nullSamples && !nullOutput;
        if (!proper) {
            expect(result != 0, "beEncodeChunk", "accepted a misuse");
            return;
        }
        expect(result == 0, "beEncodeChunk", "refused a proper chunk");
        // Must come before the append, which reads that many bytes from the buffer.
        expect(produced <= stream->outputBufferSize, "beEncodeChunk", "reported more than outputBufferSize");
        stream->output.append(reinterpret_cast<const char*>(output.data()), produced);
    }

    void deinitStream() {
        Stream* stream = pick();
        const StreamHandle handle = stream == nullptr ? unknownHandleValue() : stream->handle;
        GuardedBuffer output(stream == nullptr ? 16 : stream->outputBufferSize);
        std::uint32_t produced = 0xdeadbeef;
        const bool nullOutput = rarely();
        const ResultCode result = beDeinitStream(handle, nullOutput ? nullptr : output.data(), &produced);
        output.check("beDeinitStream");
        // A refused flush leaves the model's state alone: after a null output the stream is still
        // open, and finish() later expects a proper flush of it to succeed.
        if (stream == nullptr || stream->state != State::open || nullOutput) {
            expect(result != 0, "beDeinitStream", "accepted a misuse");
            return;
        }
        expect(result == 0, "beDeinitStream", "refused a proper flush");
        expect(produced <= stream->outputBufferSize, "beDeinitStream", "reported more than outputBufferSize");
        stream->output.append(reinterpret_cast<const char*>(output.data()), produced);
        stream->state = State::flushed;
    }

    void closeStream() {
        Stream* stream = pick();
        const StreamHandle handle = stream == nullptr ? unknownHandleValue() : stream->handle;
        const ResultCode result = beCloseStream(handle);
        if (stream == nullptr || stream->state == State::released ||
            stream->state == State::closedWithRecord) {
            expect(result != 0, "beCloseStream", "closed a stream that is not open");
            return;
        }
        expect(result == 0, "beCloseStream", "refused to close an open stream");
        // Only a flushed stream leaves something for the tag writer. Closing without a flush ends
        // the handle, so a later beWriteInfoTag on it must fail.
        stream->state = stream->state == State::flushed ? State::closedWithRecord : State::released;
    }

    // The stream's own bytes, or now and then bytes of the input: the tag
    // writer must take the first and leave anything it refuses unchanged.
    std::string fileFor(const Stream* stream) {
        if (stream != nullptr && !rarely()) return stream->output;
        return data_.ConsumeBytesAsString(data_.ConsumeIntegralInRange<std::size_t>(0, 2048));
    }

    void writeInfoTag() {
        Stream* stream = pick();
        const StreamHandle handle = stream == nullptr ? unknownHandleValue() : stream->handle;
        const std::string file = fileFor(stream);
        fuzz_support::writeFile(file);
        const ResultCode result = beWriteInfoTag(handle, fuzz_support::filePath());
        // Holds for every refusal, whether the handle or the file's content was the reason.
        if (result != 0) {
            expect(fuzz_support::readFile() == file, "beWriteInfoTag", "changed a file it refused");
        }
        if (stream == nullptr || stream->state == State::released || stream->state == State::open) {
            expect(result != 0, "beWriteInfoTag", "took a handle without a flushed stream");
            return;
        }
        // Success is demanded only for the stream's own, non-empty bytes. With drawn bytes or an
        // empty file either result is accepted, and the state below follows whichever came back.
        if (file == stream->output && !file.empty()) {
            expect(result == 0, "beWriteInfoTag", "refused its own stream's file");
        }
        if (result == 0) stream->state = State::released;
    }

    // This entry point takes a file name and no handle, so the stream serves only as a source of
    // bytes and its state does not change.
    void writeVbrHeader() {
        Stream* stream = pick();
        const std::string file = fileFor(stream);
        fuzz_support::writeFile(file);
        const ResultCode result = beWriteVBRHeader(fuzz_support::filePath());
        if (result != 0) {
            expect(fuzz_support::readFile() == file, "beWriteVBRHeader", "changed a file it refused");
        }
        if (stream != nullptr && stream->state != State::open && file == stream->output && !file.empty()) {
            expect(result == 0, "beWriteVBRHeader", "refused a complete stream's file");
        }
    }

    void version() {
        // The 64 zero bytes after the record act as its guard region; any that is non-zero after
        // the call shows a write past the end.
        std::vector<std::uint8_t> record(sizeof(LibraryVersionInfo) + 64, 0);
        beVersion(reinterpret_cast<LibraryVersionInfo*>(record.data()));
        for (std::size_t i = sizeof(LibraryVersionInfo); i < record.size(); ++i) {
            expect(record[i] == 0, "beVersion", "wrote past its record");
        }
        const auto* info = reinterpret_cast<const LibraryVersionInfo*>(record.data());
        // The search is limited to the field itself, so a NUL that lies beyond it does not count.
        expect(std::memchr(info->homepage, '\0', sizeof info->homepage) != nullptr, "beVersion",
               "left the homepage without its NUL");
    }

    void unknownHandle() {
        const StreamHandle handle = unknownHandleValue();
        expect(beCloseStream(handle) != 0, "beCloseStream", "closed an unknown handle");
        expect(beWriteInfoTag(handle, fuzz_support::filePath()) != 0, "beWriteInfoTag",
               "took an unknown handle");
        expect(beWriteInfoTag(0, nullptr) != 0, "beWriteInfoTag", "took a null file name");
        expect(beWriteVBRHeader(nullptr) != 0, "beWriteVBRHeader", "took a null file name");
    }

    // Ends every stream the way a complete run does, so that nothing stays
    // behind in the library from one input to the next.
    void finish() {
        // The three steps are separate ifs, not else branches, so an open stream falls through
        // flush, close and tag in turn, while one already closed after its flush gets only the
        // tag. Released streams are skipped, as their handles are no longer valid.
        for (Stream& stream : streams_) {
            if (stream.state == State::open) {
                GuardedBuffer output(stream.outputBufferSize);
                std::uint32_t produced = 0;
                expect(beDeinitStream(stream.handle, output.data(), &produced) == 0, "beDeinitStream",
                       "refused a proper flush");
                output.check("beDeinitStream");
                stream.output.append(reinterpret_cast<const char*>(output.data()), produced);
                stream.state = State::flushed;
            }
            if (stream.state == State::flushed) {
                expect(beCloseStream(stream.handle) == 0, "beCloseStream", "refused a flushed stream");
                stream.state = State::closedWithRecord;
            }
            if (stream.state == State::closedWithRecord) {
                fuzz_support::writeFile(stream.output);
                const ResultCode result = beWriteInfoTag(stream.handle, fuzz_support::filePath());
                // A stream that produced no bytes leaves an empty file, for which either result of
                // the tag writer is accepted.
                if (!stream.output.empty()) {
                    expect(result == 0, "beWriteInfoTag", "refused its own stream's file");
                }
            }
        }
    }

    // Refers to the provider owned by LLVMFuzzerTestOneInput, which must outlive the session.
    FuzzedDataProvider& data_;
    std::vector<Stream> streams_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    // Each input gets its own session with an empty stream list, and run() ends by finishing what
    // is left, so one input's result does not depend on the one before.
    Session(data).run();
    return 0;
}
