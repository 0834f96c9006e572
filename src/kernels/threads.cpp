// A pool of std::thread workers, made once and kept for the life of the process. A call
// that gets the pool publishes its task under a new generation number; the workers and
// the caller take parts from one counter until none is left. Workers spin briefly before
// they sleep, since the kernels call the pool many times in a row.
#include "kernels/threads.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The cores this process may run on (its affinity mask on Linux, so that a run pinned
// to one core with taskset uses one thread), else the processor's.
int default_threads() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n >= 1) return n;
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n >= 1 ? static_cast<int>(n) : 1;
}

std::atomic<int> wanted{0};  // 0: not set yet, the default applies

// Set while the thread runs parts of a call (a worker, or the caller in its own call): a
// kernel called from a part then runs its parts on that thread.
thread_local bool in_worker = false;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A wait that spins for a while, then gives the processor away at each look: on a machine
// busier than its cores, a thread that only spins keeps the one it waits for (a worker
// that was descheduled in the middle of its part) off the processor.
template <class Done>
void wait_until(Done done) {
  for (int spin = 0; !done(); ++spin) {
    if (spin < 2000)
      cpu_relax();
    else
      std::this_thread::yield();
  }
}

// One call's parts. It lives on the caller's stack: the caller withdraws it from the pool
// and waits for every worker that entered it to leave before it returns.
struct job {
  void (*task)(void*, int);
  void* context;
  int parts;
  int helpers;                // workers 0..helpers - 1 may take part
  std::atomic<int> next{0};   // the next part to take
  std::atomic<int> done{0};   // parts finished
  int entered = 0;            // workers that entered, under the pool's mutex
  std::atomic<int> left{0};   // workers that left

  void work() {
    for (;;) {
      const int p = next.fetch_add(1, std::memory_order_relaxed);
      if (p >= parts) return;
      task(context, p);
      done.fetch_add(1, std::memory_order_release);
    }
  }
};

struct pool {
  std::mutex use;  // held by the call that has the pool
  std::mutex m;    // guards current and job::entered
  std::condition_variable wake;
  job* current = nullptr;
  std::atomic<unsigned> generation{0};
  std::vector<std::thread> workers;

  void worker_loop(int index) {
    in_worker = true;
    unsigned seen = 0;
    for (;;) {
      // Spin, then yield (as wait_until), then sleep until the next call.
      for (int spin = 0; generation.load(std::memory_order_acquire) == seen && spin < 2500;
           ++spin) {
        if (spin < 2000)
          cpu_relax();
        else
          std::this_thread::yield();
      }
      job* j = nullptr;
      {
        std::unique_lock<std::mutex> lock(m);
        wake.wait(lock, [&] { return generation.load(std::memory_order_acquire) != seen; });
        seen = generation.load(std::memory_order_acquire);
        if (current && index < current->helpers) {
          j = current;
          ++j->entered;
        }
      }
      if (j) {
        j->work();
        j->left.fetch_add(1, std::memory_order_release);
      }
    }
  }

  void grow(int count) {
    while (static_cast<int>(workers.size()) < count) {
      const int index = static_cast<int>(workers.size());
      workers.emplace_back([this, index] { worker_loop(index); });
      workers.back().detach();
    }
  }
};

// Never destroyed: detached workers may still wait on it while the process exits.
pool& the_pool() {
  static pool* p = new pool;
  return *p;
}

}  // namespace

void set_kernel_threads(int n) { wanted.store(n >= 1 ? n : 1); }

int kernel_threads() {
  const int n = wanted.load();
  return n >= 1 ? n : default_threads();
}

void run_parts(int parts, void (*task)(void*, int), void* context) {
  if (parts <= 0) return;
  const int threads = kernel_threads();
  pool& p = the_pool();
  if (parts == 1 || threads == 1 || in_worker || !p.use.try_lock()) {
    for (int part = 0; part < parts; ++part) task(context, part);
    return;
  }
  job j;
  j.task = task;
  j.context = context;
  j.parts = parts;
  j.helpers = threads - 1 < parts - 1 ? threads - 1 : parts - 1;
  p.grow(j.helpers);
  {
    std::lock_guard<std::mutex> lock(p.m);
    p.current = &j;
    p.generation.fetch_add(1, std::memory_order_release);
  }
  p.wake.notify_all();
  in_worker = true;
  j.work();
  in_worker = false;
  wait_until([&] { return j.done.load(std::memory_order_acquire) >= parts; });
  int entered;
  {
    std::lock_guard<std::mutex> lock(p.m);
    p.current = nullptr;
    entered = j.entered;
  }
  wait_until([&] { return j.left.load(std::memory_order_acquire) >= entered; });
  p.use.unlock();
}
