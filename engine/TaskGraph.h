// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// A graph of tasks run by a fixed team of threads, knowing nothing of what the tasks do: a
// task starts once every task it depends on has ended, the most urgent ready task first. A
// task may need a preparation made ahead (the slow method factorises a block's matrix while
// the coarse blocks it waits for are still being solved): preparations run, most urgent
// first, on the threads that no ready task can use, and each holds its cost in bytes from
// its start until its task ends, never more than the budget at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TTaskGraph {
 public:
  using TTask = std::int64_t;

  struct TWork {
    // Whether x is more urgent than y: x starts first when both are ready, and its
    // preparation is made first. A task's preparation must not come before those of the
    // tasks it depends on, or the budget may fill with tasks that wait for ever.
    std::function<bool(TTask x, TTask y)> Before;
    // Off the lock, on a worker. Prepare runs only for tasks that need it.
    std::function<void(TTask)> Prepare;
    std::function<void(TTask)> Run;
    // Under the lock, after Run returned: the tasks that waited for this one may start next.
    std::function<void(TTask)> Ended;
    // Optional: the bytes the graph may take now beside the work of other processes (its
    // share of what the system has left). Beside work under way, a preparation is made, and
    // a task that holds none starts, only when its cost fits in the room left once the work
    // under way has taken all of its own; a preparation that does not fit is left out (its
    // task counts it as made and needs its run cost instead).
    std::function<double()> Room;
    // Optional: the bytes the system has left (Room when not given). Alone, a task that does
    // not fit in them waits up to kRoomWaitMs, then fails with std::bad_alloc instead of
    // being started to be killed.
    std::function<double()> Free;
    // Optional: taken before a task alone whose cost Room does not cover, and held until it
    // ends, so that processes short of memory start such tasks one at a time, each seeing
    // what the one before it took.
    std::function<std::shared_ptr<void>()> Gate;
  };
  // How long a task alone waits for room before it fails.
  static constexpr int kRoomWaitMs = 20000;

  explicit TTaskGraph(TTask count);
  TTask Count() const { return TTask(tasks_.size()); }
  // `task` starts only once `on` has ended.
  void DependsOn(TTask task, TTask on);
  // `task` starts only once its preparation, which holds `bytes` of the budget, is made.
  void NeedsPreparation(TTask task, double bytes);
  // `task` takes `bytes` while it runs, unless the preparation it holds was made.
  void RunNeeds(TTask task, double bytes);

  // Runs every task on `threads` workers (fewer when the system gives no more); the calling
  // thread only waits for them, so that whatever a worker's thread keeps goes when it ends.
  // A worker ends as soon as every task has been taken. A Run that runs out of memory
  // (std::bad_alloc) beside other runs or preparations is put back, and from then on the
  // tasks run one at a time and no preparation is made (each counts as made): the graph
  // then needs what one worker needs. Any other exception a Prepare, Run or Ended throws,
  // or running out of memory alone, stops every worker from taking another task and is
  // rethrown here once all have returned. Returns whether every task ran (false after
  // Stop). A graph runs once.
  bool Run(const TWork& work, unsigned threads, double budget);
  // From any thread, Run's callbacks included: no worker takes a further task.
  void Stop();
  // The most bytes preparations held at once in the last Run.
  double PeakHeld() const { return peakHeld_; }
  // Whether the last Run went on one task at a time after running out of memory.
  bool RanAlone() const { return alone_; }
  // Preparations the last Run left out for want of room.
  TTask PreparationsLeftOut() const { return leftOut_; }

 private:
  struct TNode {
    int Waiting = 0;     // dependencies and preparation still to end
    double Cost = 0;     // of its preparation, when it needs one
    double RunCost = 0;  // while it runs without a preparation made
    bool Prepared = false;
    bool Made = false;  // its preparation was made
    std::vector<TTask> Dependents;
  };
  void Release(TTask t);
  bool Fits(TTask t) const;
  bool CanRun() const;
  bool CanPrepare() const;
  bool HasRoom(const TWork& work, double bytes) const;
  double RunCostOf(TTask t) const;
  void WaitForRoom(const TWork& work, double bytes, std::unique_lock<std::mutex>& guard);
  void Worker(const TWork& work);

  std::vector<TNode> tasks_;
  std::vector<TTask> toPrepare_, ready_;
  std::function<bool(TTask, TTask)> heapLess_;
  std::size_t nextPrepare_ = 0;
  TTask taken_ = 0, ended_ = 0;
  int running_ = 0, preparing_ = 0;
  unsigned workers_ = 1;
  double held_ = 0, budget_ = 0, peakHeld_ = 0;
  double underWay_ = 0;  // the costs of the preparations and runs under way
  TTask leftOut_ = 0;
  bool failed_ = false, stopped_ = false, ran_ = false, alone_ = false;
  std::mutex lock_;
  std::condition_variable wake_;
};
