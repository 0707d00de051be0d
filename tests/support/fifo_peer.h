#ifndef VORX_TESTS_FIFO_PEER_H
#define VORX_TESTS_FIFO_PEER_H

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

// The far end of a FIFO, worked by a thread of the test while the program
// has the near end. It opens the FIFO as a shell command would, waiting for
// the program to come.
class FifoPeer {
public:
    // Writes the bytes once a reader has opened the FIFO, then closes it.
    // At most a pipe's buffer (64 KiB), so that it never waits on a reader
    // that has stopped reading.
    static std::unique_ptr<FifoPeer> writer(const std::string& path, std::string bytes);
    // Reads what arrives, up to limit bytes, then closes the FIFO.
    static std::unique_ptr<FifoPeer> reader(const std::string& path,
                                            std::size_t limit = static_cast<std::size_t>(-1));

    FifoPeer(const FifoPeer&) = delete;
    FifoPeer& operator=(const FifoPeer&) = delete;
    ~FifoPeer();

    // Waits for the thread; one still waiting for a program that never
    // opened the FIFO is let go first. A reader returns what it received.
    std::string finish();

private:
    FifoPeer(const std::string& path, bool writes, std::string bytes, std::size_t limit);
    void work();

    std::string path_;
    bool writes_;
    std::string bytes_;  // to write, or received
    std::size_t limit_;
    std::atomic<bool> opened_{false};
    std::thread thread_;
};

#endif
