#pragma once
// Threads that the program keeps once they have started, for the workers of its extractions and
// surveys: a run starts each of its few threads once instead of twice per archive. Under Wine a
// thread that starts or ends calls every loaded library in turn under the loader lock, and an
// installation's extractions alone started and ended some forty of them.

#include <functional>
#include <memory>

namespace lumivane {

// Runs bodies on threads of the program's pool, as many at once as are started. Join waits
// until each body started through this object has returned; so does the destructor. A body that
// throws ends the program, as a thread's would.
class PooledThreads {
 public:
  PooledThreads();
  PooledThreads(const PooledThreads&) = delete;
  PooledThreads& operator=(const PooledThreads&) = delete;
  ~PooledThreads();

  // Runs |body| at once on a thread of the pool that is free, or on one started for it. Throws
  // std::system_error when no thread can be started; |body| does not run then.
  void Start(std::function<void()> body);
  // Waits until every body started has returned.
  void Join();
  // The bodies started since the last Join.
  int Count() const { return started_; }
  // The threads that the program's pool has started, for tests.
  static int PoolThreads();

 private:
  struct Returns;
  std::shared_ptr<Returns> returns_;
  int started_ = 0;
};

}  // namespace lumivane
