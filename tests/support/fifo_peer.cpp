#include "fifo_peer.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace {

constexpr std::size_t kPipeBuffer = 64 * 1024;

void waitAMoment() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

}  // namespace

std::unique_ptr<FifoPeer> FifoPeer::writer(const std::string& path, std::string bytes) {
    if (bytes.size() > kPipeBuffer) throw std::logic_error("more than a pipe holds");
    return std::unique_ptr<FifoPeer>(new FifoPeer(path, true, std::move(bytes), 0));
}

std::unique_ptr<FifoPeer> FifoPeer::reader(const std::string& path, std::size_t limit) {
    return std::unique_ptr<FifoPeer>(new FifoPeer(path, false, "", limit));
}

FifoPeer::FifoPeer(const std::string& path, bool writes, std::string bytes, std::size_t limit)
    : path_(path), writes_(writes), bytes_(std::move(bytes)), limit_(limit), thread_([this] { work(); }) {}

FifoPeer::~FifoPeer() {
    if (thread_.joinable()) finish();
}

void FifoPeer::work() {
    // A program that stops reading makes the writes fail, not end the test.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    const int fd = ::open(path_.c_str(), (writes_ ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    opened_ = true;
    if (fd < 0) return;
    if (writes_) {
        std::size_t done = 0;
        while (done < bytes_.size()) {
            const ssize_t count = ::write(fd, bytes_.data() + done, bytes_.size() - done);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            done += static_cast<std::size_t>(count);
        }
    } else {
        std::string received;
        char buffer[4096];
        while (received.size() < limit_) {
            const std::size_t want = std::min(sizeof buffer, limit_ - received.size());
            const ssize_t count = ::read(fd, buffer, want);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            received.append(buffer, static_cast<std::size_t>(count));
        }
        bytes_ = std::move(received);
    }
    ::close(fd);
}

// A peer still in open() waits for the other end: the test opens that end
// itself, without waiting, until the peer is through, then lets it be. A
// released writer finds a reader that takes its bytes into the pipe's
// buffer; a released reader finds the end of the data.
std::string FifoPeer::finish() {
    int release = -1;
    while (!opened_) {
        release = ::open(path_.c_str(), (writes_ ? O_RDONLY : O_WRONLY) | O_NONBLOCK | O_CLOEXEC);
        if (release >= 0) break;
        waitAMoment();
    }
    while (!opened_) waitAMoment();
    if (!writes_ && release >= 0) ::close(release);
    thread_.join();
    if (writes_ && release >= 0) ::close(release);
    return writes_ ? "" : bytes_;
}
