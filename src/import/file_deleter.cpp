/*
 * Removes queued files on worker threads that share one queue, one busy count and one failure
 * list, all under mutex_. wake_ tells workers about new files or the end, and idle_ tells waiters
 * that nothing is queued or in progress.
 */
#include "import/file_deleter.h"

#include <algorithm>
#include <system_error>

namespace kel {

FileDeleter::FileDeleter(unsigned threads) : thread_count_(threads == 0 ? 1 : threads) {}

FileDeleter::~FileDeleter() {
  {
    std::unique_lock lock(mutex_);
    // stopping_ is set only after the queue has drained, so workers find it empty and return.
    idle_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void FileDeleter::remove(std::vector<Item> items) {
  if (items.empty()) return;
  {
    std::lock_guard lock(mutex_);
    for (Item& item : items) queue_.push_back(std::move(item));
    // Threads start with the first files to delete.
    while (threads_.size() < thread_count_) threads_.emplace_back([this] { work(); });
  }
  wake_.notify_all();
}

void FileDeleter::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
}

std::vector<FileDeleter::Item> FileDeleter::take_failures() {
  std::vector<Item> out;
  {
    std::lock_guard lock(mutex_);
    out.swap(failures_);
  }
  std::sort(out.begin(), out.end(), [](const Item& a, const Item& b) { return a.sequence < b.sequence; });
  return out;
}

void FileDeleter::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping
    Item item = std::move(queue_.front());
    queue_.pop_front();
    // Raised under the same lock as the pop; otherwise wait_idle could see an empty queue while
    // this file is still being deleted.
    ++busy_;
    lock.unlock();
    std::error_code ec;
    // A file that is already gone sets no error, so it is not a failure.
    std::filesystem::remove(item.path, ec);
    lock.lock();
    --busy_;
    if (ec) failures_.push_back(std::move(item));
    if (queue_.empty() && busy_ == 0) idle_.notify_all();
  }
}

}  // namespace kel
