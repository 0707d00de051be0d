#include "engine/shine_engine.h"

extern "C" {
#include <shine/layer3.h>
}

#include <cstdlib>
#include <mutex>

#include "never_destroyed.h"

namespace vorx {
namespace {

// A worker may open an engine while the process ends. Built when the
// library is loaded: a fork handler takes it, and a function-local static
// could be inherited "being built" by a fork child.
NeverDestroyed<std::mutex> theOpeningLock;

std::mutex& openingLock() { return theOpeningLock.get(); }

}  // namespace

ShineEngine::~ShineEngine() { close(); }

bool ShineEngine::open(const StreamFormat& format) {
    close();
    shine_config_t config = {};
    shine_set_config_mpeg_defaults(&config.mpeg);
    config.wave.channels = channelCount(format.mode) == 1 ? PCM_MONO : PCM_STEREO;
    config.wave.samplerate = static_cast<int>(format.sampleRate);
    config.mpeg.mode = static_cast<modes>(format.mode);
    config.mpeg.bitr = static_cast<int>(format.bitrate);
    config.mpeg.emph = NONE;
    config.mpeg.copyright = format.copyright ? 1 : 0;
    config.mpeg.original = format.original ? 1 : 0;
    // A valid MPEG-2.5 setting returns 0, so only a negative value refuses.
    if (shine_check_config(config.wave.samplerate, config.mpeg.bitr) < 0) return false;
    // The reservation is given back just before libshine allocates, so that
    // its allocations find that room. Another engine could take it between
    // the two, hence the lock; a thread of the program that allocates in
    // that moment still can, which no library can prevent.
    std::lock_guard<std::mutex> lock(openingLock());
    // Volatile, or the compiler drops the unused pair.
    void* volatile reservation = std::malloc(kEngineReservation);
    if (reservation == nullptr) return false;
    std::free(reservation);
    engine_ = shine_initialise(&config);
    if (engine_ == nullptr) return false;
    // libshine checks the allocation of its state, not that of its bit
    // buffer, which it would write through later. A fresh engine's flush
    // hands out nothing and shows that buffer: null means it could not be
    // had, whatever took the room the reservation left.
    int pending = 0;
    if (shine_flush(engine_, &pending) == nullptr || pending != 0 ||
        shine_samples_per_pass(engine_) != static_cast<int>(kSamplesPerFrame)) {
        close();
        return false;
    }
    return true;
}

void ShineEngine::close() {
    if (engine_ != nullptr) shine_close(engine_);
    engine_ = nullptr;
}

const std::uint8_t* ShineEngine::encodePass(std::int16_t* interleaved, std::size_t* byteCount) {
    int written = 0;
    const unsigned char* data = shine_encode_buffer_interleaved(engine_, interleaved, &written);
    *byteCount = data == nullptr || written < 0 ? 0 : static_cast<std::size_t>(written);
    return data;
}

void ShineEngine::lockOpening() { openingLock().lock(); }
void ShineEngine::unlockOpening() { openingLock().unlock(); }

unsigned ShineEngine::versionMajor() { return VORX_SHINE_VERSION_MAJOR; }
unsigned ShineEngine::versionMinor() { return VORX_SHINE_VERSION_MINOR; }

}  // namespace vorx
