#include "engine/TaskGraph.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

#include "engine/RunOnThreads.h"

TTaskGraph::TTaskGraph(TTask count) : tasks_(std::size_t(std::max<TTask>(count, 0))) {}

void TTaskGraph::DependsOn(TTask task, TTask on) {
  if (task < 0 || on < 0 || task >= Count() || on >= Count() || task == on)
    throw std::invalid_argument("TTaskGraph::DependsOn: no such pair of tasks");
  tasks_[std::size_t(on)].Dependents.push_back(task);
  ++tasks_[std::size_t(task)].Waiting;
}

void TTaskGraph::NeedsPreparation(TTask task, double bytes) {
  if (task < 0 || task >= Count() || tasks_[std::size_t(task)].Prepared)
    throw std::invalid_argument("TTaskGraph::NeedsPreparation: no such task, or twice");
  TNode& node = tasks_[std::size_t(task)];
  node.Prepared = true;
  node.Cost = std::max(bytes, 0.0);
  ++node.Waiting;
}

void TTaskGraph::Release(TTask t) {
  if (--tasks_[std::size_t(t)].Waiting == 0) {
    ready_.push_back(t);
    std::push_heap(ready_.begin(), ready_.end(), heapLess_);
  }
}

// A preparation starts when its cost fits beside what is held, or when nothing is held:
// one larger than the whole budget still runs, alone.
bool TTaskGraph::Fits(TTask t) const {
  return held_ == 0 || held_ + tasks_[std::size_t(t)].Cost <= budget_;
}

void TTaskGraph::Stop() {
  std::lock_guard<std::mutex> guard(lock_);
  stopped_ = true;
  wake_.notify_all();
}

bool TTaskGraph::CanRun() const {
  return !ready_.empty() && (!alone_ || (running_ == 0 && preparing_ == 0));
}

bool TTaskGraph::CanPrepare() const {
  return nextPrepare_ < toPrepare_.size() && (alone_ || Fits(toPrepare_[nextPrepare_]));
}

void TTaskGraph::Worker(const TWork& work) {
  const TTask total = Count();
  std::unique_lock<std::mutex> guard(lock_);
  try {
    for (;;) {
      wake_.wait(guard, [&] {
        return failed_ || stopped_ || taken_ == total || CanRun() || CanPrepare();
      });
      if (failed_ || stopped_ || taken_ == total) return;
      if (!CanRun()) {
        const TTask t = toPrepare_[nextPrepare_++];
        held_ += tasks_[std::size_t(t)].Cost;
        peakHeld_ = std::max(peakHeld_, held_);
        const bool skip = alone_;
        if (!skip) {
          ++preparing_;
          guard.unlock();
          work.Prepare(t);
          guard.lock();
          --preparing_;
        }
        Release(t);
        wake_.notify_all();
        continue;
      }
      std::pop_heap(ready_.begin(), ready_.end(), heapLess_);
      const TTask t = ready_.back();
      ready_.pop_back();
      if (++taken_ == total) wake_.notify_all();  // the idle workers may end now
      ++running_;
      guard.unlock();
      bool again = false;
      try {
        work.Run(t);
      } catch (const std::bad_alloc&) {
        guard.lock();
        --running_;
        if (alone_ || workers_ == 1) throw;
        again = true;
      }
      if (again) {
        alone_ = true;
        --taken_;
        ready_.push_back(t);
        std::push_heap(ready_.begin(), ready_.end(), heapLess_);
        wake_.notify_all();
        continue;
      }
      guard.lock();
      --running_;
      const TNode& node = tasks_[std::size_t(t)];
      if (node.Prepared) held_ -= node.Cost;
      for (TTask d : node.Dependents) Release(d);
      if (work.Ended) work.Ended(t);
      ++ended_;
      wake_.notify_all();
    }
  } catch (...) {
    // The other workers take no further task instead of waiting for one that never comes.
    if (!guard.owns_lock()) guard.lock();
    failed_ = true;
    wake_.notify_all();
    throw;
  }
}

bool TTaskGraph::Run(const TWork& work, unsigned threads, double budget) {
  if (ran_) throw std::logic_error("TTaskGraph::Run: a graph runs once");
  ran_ = true;
  const TTask total = Count();
  heapLess_ = [&work](TTask x, TTask y) {
    return work.Before(y, x);
  };  // the top is the most urgent
  toPrepare_.clear();
  ready_.clear();
  for (TTask t = 0; t < total; ++t) {
    if (tasks_[std::size_t(t)].Prepared) toPrepare_.push_back(t);
    if (tasks_[std::size_t(t)].Waiting == 0) ready_.push_back(t);
  }
  std::sort(toPrepare_.begin(), toPrepare_.end(), work.Before);
  std::make_heap(ready_.begin(), ready_.end(), heapLess_);
  nextPrepare_ = 0;
  taken_ = ended_ = 0;
  held_ = peakHeld_ = 0;
  budget_ = budget;
  failed_ = stopped_ = alone_ = false;
  running_ = preparing_ = 0;
  if (total > 0) {
    workers_ = std::max(threads, 1u);
    RunOnThreads(workers_ + 1, [&](unsigned k, unsigned team) {
      // Fewer threads than wished share the tasks; a team of one is the calling thread.
      if (team - (team > 1) < workers_) {
        std::lock_guard<std::mutex> guard(lock_);
        workers_ = std::max(team - (team > 1), 1u);
      }
      if (k > 0 || team == 1) Worker(work);
    });
  }
  heapLess_ = nullptr;
  return ended_ == total;
}
