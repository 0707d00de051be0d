/*
 * Derives a stream's limits in dependency order, the output size last because it needs both frame
 * sizes.
 */
#include "pipeline/stream_bounds.h"

#include "tag/info_frame.h"

namespace vorx {

StreamBounds streamBounds(const StreamFormat& format, unsigned workers, bool oneThreadSet) {
    StreamBounds bounds;
    bounds.workers = workers == 0 ? 1 : workers;
    bounds.segmentsInFlight = segmentsInFlight(bounds.workers);
    bounds.inputFramesOut = inputFramesOut(bounds.workers);
    bounds.largestFrameBytes = largestFrameBytes(format);
    bounds.infoFrameBytes = reservedInfoFrameBytes(format);
    // Takes oneThreadSet, not the worker count: one worker without that flag still gets room for
    // 33 segments, not 2.
    bounds.publishedOutputBufferSize = static_cast<std::uint32_t>(
        publishedOutputBufferSize(oneThreadSet, bounds.largestFrameBytes, bounds.infoFrameBytes));
    bounds.samplesPerChunk = kSamplesPerFrame * channelCount(format.mode);
    return bounds;
}

}  // namespace vorx
