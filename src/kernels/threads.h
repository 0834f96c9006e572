// The kernels' threads: one pool for the process, made at first use, and the number of
// threads the kernels may use. Work is split into parts that own disjoint elements (their
// size may follow the number of threads), and each part gives its elements exactly the
// operations of the one-thread loop, so the results are the same bits with any number of
// threads and any split.
#pragma once

// The number of threads the kernels use, n >= 1 (a smaller n counts as 1); default: the
// cores the process may run on (its affinity mask on Linux). May be called at any time; a call in progress is not affected.
void set_kernel_threads(int n);
int kernel_threads();

// Runs task(context, part) for part = 0..parts - 1 and returns when every part is done.
// The parts must write disjoint data. They run on the pool's threads and the caller's,
// or all on the caller's thread, in order, when only one thread is set, when the caller
// is one of the pool's threads, or when the pool is serving another call (another
// application thread's kernel): never a wait for the pool, so never a deadlock.
void run_parts(int parts, void (*task)(void* context, int part), void* context);

// The same for a callable object f(part).
template <class F>
void run_parts(int parts, F& f) {
  run_parts(parts, [](void* c, int part) { (*static_cast<F*>(c))(part); }, &f);
}
