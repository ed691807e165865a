// Test helper: another program appending records to a file while a
// converter reads it, as a running board does.
#pragma once

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "platform/test_support.h"

namespace livefiles {

// Appends the records first..last (record(n) gives the bytes of record n)
// to a host file from a thread of its own, one write per record and a
// little slower than a converter reads, so that the converter meets the end
// of the file while records are still coming. It starts once the host path
// trigger exists (a file the converter makes right before it reads).
class BoardAppender {
 public:
  BoardAppender(std::string file, std::string trigger, std::function<std::string(int)> record,
                int first, int last)
      : thread_([this, file = std::move(file), trigger = std::move(trigger),
                 record = std::move(record), first, last] {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (!stop_ && !platform::testing::HostPathExists(trigger) &&
                 std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
          }
          std::ofstream out(file, std::ios::binary | std::ios::app);
          for (int n = first; n <= last && !stop_; ++n) {
            const std::string bytes = record(n);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
          }
        }) {}
  BoardAppender(const BoardAppender&) = delete;
  BoardAppender& operator=(const BoardAppender&) = delete;
  ~BoardAppender() { Stop(); }

  // Stops appending and waits for the thread.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace livefiles
