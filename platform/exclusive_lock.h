#pragma once
// The lock of the installer's worker threads: Windows' own slim reader/writer lock and condition
// variable, whose waits cost no call to the Wine server, unlike the events that the threading
// library's mutexes wait on once they are contended.

#include <windows.h>

namespace lumivane {

// Windows' slim lock in the form that the standard library's lock holders take (std::lock_guard).
class SlimMutex {
 public:
  SlimMutex() = default;
  SlimMutex(const SlimMutex&) = delete;
  SlimMutex& operator=(const SlimMutex&) = delete;
  void lock() { AcquireSRWLockExclusive(&lock_); }
  bool try_lock() { return TryAcquireSRWLockExclusive(&lock_) != 0; }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

// Holds the exclusive lock of |lock| for its lifetime; it can let go for a while.
class ExclusiveLock {
 public:
  explicit ExclusiveLock(SRWLOCK* lock) : lock_(lock) { AcquireSRWLockExclusive(lock_); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;
  ~ExclusiveLock() {
    if (held_) ReleaseSRWLockExclusive(lock_);
  }
  void Unlock() {
    ReleaseSRWLockExclusive(lock_);
    held_ = false;
  }
  void Lock() {
    AcquireSRWLockExclusive(lock_);
    held_ = true;
  }
  // Waits until |ready| holds, releasing the lock meanwhile.
  template <typename Ready>
  void WaitUntil(CONDITION_VARIABLE* condition, Ready ready) {
    while (!ready()) SleepConditionVariableSRW(condition, lock_, INFINITE, 0);
  }
  // Waits until |ready| holds or |milliseconds| have passed once.
  template <typename Ready>
  void WaitUntil(CONDITION_VARIABLE* condition, DWORD milliseconds, Ready ready) {
    if (!ready()) SleepConditionVariableSRW(condition, lock_, milliseconds, 0);
  }

 private:
  SRWLOCK* lock_;
  bool held_ = true;
};

}  // namespace lumivane
