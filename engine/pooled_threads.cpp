#include "engine/pooled_threads.h"

#include <windows.h>

#include <deque>
#include <exception>
#include <thread>
#include <vector>

#include "platform/exclusive_lock.h"

namespace lumivane {

namespace {

// The threads, each waiting for a body while it has none. There are never more bodies waiting
// than free threads: a body that finds none starts a thread of its own.
class ThreadPool {
 public:
  static ThreadPool& Shared() {
    static ThreadPool pool;
    return pool;
  }

  ThreadPool() = default;
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  // At the program's end, after its last body has returned.
  ~ThreadPool() {
    {
      ExclusiveLock lock(&lock_);
      ending_ = true;
    }
    WakeAllConditionVariable(&waiting_);
    for (std::thread& thread : threads_) thread.join();
  }

  int Threads() {
    ExclusiveLock lock(&lock_);
    return static_cast<int>(threads_.size());
  }

  void Run(std::function<void()> body) {
    {
      ExclusiveLock lock(&lock_);
      if (free_ == 0) {
        threads_.emplace_back([this] { Serve(); });
        ++free_;
      }
      bodies_.push_back(std::move(body));
      --free_;
    }
    WakeConditionVariable(&waiting_);
  }

 private:
  void Serve() {
    ExclusiveLock lock(&lock_);
    for (;;) {
      lock.WaitUntil(&waiting_, [this] { return ending_ || !bodies_.empty(); });
      if (bodies_.empty()) return;
      {
        const std::function<void()> body = std::move(bodies_.front());
        bodies_.pop_front();
        lock.Unlock();
        body();
      }
      lock.Lock();
      ++free_;
    }
  }

  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE waiting_ = CONDITION_VARIABLE_INIT;
  std::deque<std::function<void()>> bodies_;
  std::vector<std::thread> threads_;
  int free_ = 0;  // threads that neither run a body nor have one waiting for them
  bool ending_ = false;
};

}  // namespace

// Shared with the bodies, which tell of their return after the object that started them may be
// gone already.
struct PooledThreads::Returns {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE returned = CONDITION_VARIABLE_INIT;
  int running = 0;
};

PooledThreads::PooledThreads() : returns_(std::make_shared<Returns>()) {}

PooledThreads::~PooledThreads() { Join(); }

void PooledThreads::Start(std::function<void()> body) {
  const std::shared_ptr<Returns> returns = returns_;
  {
    ExclusiveLock lock(&returns->lock);
    ++returns->running;
  }
  try {
    ThreadPool::Shared().Run([returns, body = std::move(body)] {
      try {
        body();
      } catch (...) {
        std::terminate();
      }
      ExclusiveLock lock(&returns->lock);
      --returns->running;
      WakeAllConditionVariable(&returns->returned);
    });
  } catch (...) {
    ExclusiveLock lock(&returns->lock);
    --returns->running;
    throw;
  }
  ++started_;
}

int PooledThreads::PoolThreads() { return ThreadPool::Shared().Threads(); }

void PooledThreads::Join() {
  ExclusiveLock lock(&returns_->lock);
  lock.WaitUntil(&returns_->returned, [this] { return returns_->running == 0; });
  started_ = 0;
}

}  // namespace lumivane
