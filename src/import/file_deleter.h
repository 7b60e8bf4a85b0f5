#pragma once
// Deletes files on a few background threads. Deleting is mostly waiting (the file system's journal,
// discards of freed blocks), so the files of a committed batch are removed concurrently while the
// import goes on with the next batch. Failures are collected for the caller to count and report.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace kel {

class FileDeleter {
 public:
  struct Item {
    std::filesystem::path path;
    std::int64_t sequence = 0;  // the file's number in the run, for the failure report
  };

  explicit FileDeleter(unsigned threads = 16);
  ~FileDeleter();  // waits for the queued deletions
  FileDeleter(const FileDeleter&) = delete;
  FileDeleter& operator=(const FileDeleter&) = delete;

  void remove(std::vector<Item> items);
  // Waits until every queued file has been handled.
  void wait_idle();
  // The files that could not be deleted so far (handed over once), in the order of `sequence`.
  std::vector<Item> take_failures();

 private:
  void work();

  unsigned thread_count_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Item> queue_;
  std::size_t busy_ = 0;
  bool stopping_ = false;
  std::vector<Item> failures_;
};

}  // namespace kel
