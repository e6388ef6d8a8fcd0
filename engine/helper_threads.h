// The cores a program run may keep busy, and the threads that help its walks
// read. A walk's own thread always runs; a window gets a helper thread beside
// it only while a core is free, so that jobs of a folder search, each with
// its walk, do not crowd the machine with helpers on top. Helper threads are
// kept for the next window rather than started anew for each: a ZIP of ten
// thousand members needs one, not ten thousand thread starts.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvane {

class HelperThreads {
 public:
  /// Room for cores busy threads at once (at least 1).
  explicit HelperThreads(unsigned cores);
  /// Ends the kept threads; no Running may outlive it.
  ~HelperThreads();
  HelperThreads(const HelperThreads&) = delete;
  HelperThreads& operator=(const HelperThreads&) = delete;

  /// A core in use while it lives: a walk's, or one held for a helper.
  class Core {
   public:
    Core() = default;
    Core(Core&& other) noexcept;
    Core& operator=(Core&& other) noexcept;
    ~Core();
    /// Whether it holds a core (a helper's may be empty: none was free).
    explicit operator bool() const noexcept { return owner_ != nullptr; }

   private:
    friend class HelperThreads;
    explicit Core(HelperThreads* owner) noexcept : owner_(owner) {}
    HelperThreads* owner_ = nullptr;
  };

  /// Counts the calling thread's walk as using a core while the result
  /// lives, whether one was free or not: the walk runs all the same.
  Core ForWalk();
  /// A free core for a helper, or an empty Core when every one is in use.
  Core TryForHelper();

  /// Work running on a kept thread; its destructor waits until work has
  /// returned (whoever owns it makes work return first).
  class Running {
   public:
    Running(Running&&) noexcept = default;
    Running& operator=(Running&&) noexcept = delete;
    ~Running();

   private:
    friend class HelperThreads;
    struct Slot;
    explicit Running(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    std::shared_ptr<Slot> slot_;
  };

  /// Runs work on a kept thread (a new one when none is idle), holding core
  /// until work returns. core must hold a core of this.
  Running Run(Core core, std::function<void()> work);

  /// Threads started so far: what the reuse saves is visible to a test.
  std::size_t ThreadsStarted() const;

  /// The program run's threads: as many cores as the machine has, until
  /// the run sets its number (the CLI's --jobs).
  static HelperThreads& OfRun();
  /// Sets the number of cores of the run's threads, before any search.
  static void SetRunCores(unsigned cores);

 private:
  struct Kept;
  void Release() noexcept;
  void Serve(Kept& kept);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  unsigned cores_;
  /// Cores in use, walks' and helpers' (may pass cores_: walks always run).
  unsigned busy_ = 0;
  std::vector<std::unique_ptr<Kept>> kept_;
  bool quit_ = false;
};

}  // namespace tolvane
