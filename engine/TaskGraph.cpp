// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/TaskGraph.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <stdexcept>
#include <thread>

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

void TTaskGraph::RunNeeds(TTask task, double bytes) {
  if (task < 0 || task >= Count())
    throw std::invalid_argument("TTaskGraph::RunNeeds: no such task");
  tasks_[std::size_t(task)].RunCost = std::max(bytes, 0.0);
}

double TTaskGraph::RunCostOf(TTask t) const {
  const TNode& node = tasks_[std::size_t(t)];
  return node.Made ? 0.0 : node.RunCost;
}

// Whether `bytes` fit beside the work under way, counted as if it had taken nothing yet.
bool TTaskGraph::HasRoom(const TWork& work, double bytes) const {
  if (!work.Room || bytes <= 0) return true;
  if (running_ == 0 && preparing_ == 0) return true;  // alone: WaitForRoom decides
  return work.Room() >= bytes + underWay_;
}

// Alone, before a task of `bytes`: waits off the lock while the system has no room for it,
// up to kRoomWaitMs, then gives up.
void TTaskGraph::WaitForRoom(const TWork& work, double bytes, std::unique_lock<std::mutex>& guard) {
  const auto& free = work.Free ? work.Free : work.Room;
  if (!free || bytes <= 0) return;
  for (int waited = 0; !stopped_ && free() < bytes; waited += 50) {
    if (waited >= kRoomWaitMs) throw std::bad_alloc();
    guard.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    guard.lock();
  }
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
  // A ready task starts when the room allows it; the top of the list is the one to start.
  auto runnable = [&] { return CanRun() && HasRoom(work, RunCostOf(ready_.front())); };
  try {
    for (;;) {
      wake_.wait(guard, [&] {
        return failed_ || stopped_ || taken_ == total || runnable() || CanPrepare();
      });
      if (failed_ || stopped_ || taken_ == total) return;
      if (!runnable()) {
        const TTask t = toPrepare_[nextPrepare_++];
        TNode& node = tasks_[std::size_t(t)];
        // Left out for want of room: the task then needs its run cost, not this one.
        const bool room = work.Room ? work.Room() >= node.Cost + underWay_ : true;
        const bool skip = alone_ || !room;
        if (!skip) {
          held_ += node.Cost;
          peakHeld_ = std::max(peakHeld_, held_);
          underWay_ += node.Cost;
          ++preparing_;
          guard.unlock();
          work.Prepare(t);
          guard.lock();
          --preparing_;
          underWay_ -= node.Cost;
          node.Made = true;
        } else {
          if (!room && !alone_) ++leftOut_;
          node.Cost = 0;
        }
        Release(t);
        wake_.notify_all();
        continue;
      }
      std::pop_heap(ready_.begin(), ready_.end(), heapLess_);
      const TTask t = ready_.back();
      ready_.pop_back();
      std::shared_ptr<void> gate;
      if (running_ == 0 && preparing_ == 0) {
        try {
          const double need = RunCostOf(t);
          if (work.Gate && work.Room && need > 0 && work.Room() < need) {
            ++running_;  // the others wait meanwhile, as for a task under way
            guard.unlock();
            try {
              gate = work.Gate();
            } catch (...) {
              guard.lock();
              --running_;
              throw;
            }
            guard.lock();
            --running_;
          }
          WaitForRoom(work, need, guard);
        } catch (...) {
          ready_.push_back(t);
          std::push_heap(ready_.begin(), ready_.end(), heapLess_);
          throw;
        }
      }
      const double cost = RunCostOf(t);
      if (++taken_ == total) wake_.notify_all();  // the idle workers may end now
      ++running_;
      underWay_ += cost;
      guard.unlock();
      bool again = false;
      try {
        work.Run(t);
      } catch (const std::bad_alloc&) {
        guard.lock();
        --running_;
        underWay_ -= cost;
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
      gate.reset();
      guard.lock();
      --running_;
      underWay_ -= cost;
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
  held_ = peakHeld_ = underWay_ = 0;
  leftOut_ = 0;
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
