// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The task graph with fake tasks: order, dependencies, the preparations' budget, failure and
// stop, and no worker left running when Run returns.
#include "engine/TaskGraph.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <new>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using TTask = TTaskGraph::TTask;

int ThreadsOfThisProcess() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// A random graph: each task depends on up to three earlier ones.
struct TRandomGraph {
  TTaskGraph graph;
  std::vector<std::vector<TTask>> deps;
  TRandomGraph(TTask count, unsigned seed) : graph(count), deps(std::size_t(count)) {
    std::mt19937 rng(seed);
    for (TTask t = 1; t < count; ++t)
      for (int k = int(rng() % 4); k > 0; --k) {
        const TTask on = TTask(rng() % std::uint32_t(t));
        bool known = false;
        for (TTask d : deps[std::size_t(t)]) known = known || d == on;
        if (known) continue;
        deps[std::size_t(t)].push_back(on);
        graph.DependsOn(t, on);
      }
  }
};

TEST(TaskGraph, OneWorkerRunsTheMostUrgentReadyTaskFirst) {
  // Independent tasks, urgency the reverse of their numbers; then a chain that overrides it.
  TTaskGraph graph(6);
  graph.DependsOn(5, 0);  // 5, the most urgent, waits for 0, the least
  std::vector<TTask> order;
  TTaskGraph::TWork work;
  work.Before = [](TTask x, TTask y) { return x > y; };
  work.Run = [&](TTask t) { order.push_back(t); };
  EXPECT_TRUE(graph.Run(work, 1, 0));
  EXPECT_EQ(order, (std::vector<TTask>{4, 3, 2, 1, 0, 5}));
}

TEST(TaskGraph, EveryTaskRunsOnceAfterAllItDependsOn) {
  for (unsigned threads : {1u, 3u, 8u}) {
    TRandomGraph g(400, 7 + threads);
    std::atomic<int> clock{0};
    std::vector<int> started(400, -1), ended(400, -1);
    std::vector<std::atomic<int>> runs(400);
    TTaskGraph::TWork work;
    work.Before = [](TTask x, TTask y) { return x < y; };
    work.Run = [&](TTask t) {
      started[std::size_t(t)] = clock++;
      ++runs[std::size_t(t)];
      if (t % 7 == 0) std::this_thread::yield();
      ended[std::size_t(t)] = clock++;
    };
    EXPECT_TRUE(g.graph.Run(work, threads, 0));
    for (TTask t = 0; t < 400; ++t) {
      EXPECT_EQ(runs[std::size_t(t)].load(), 1) << t;
      for (TTask d : g.deps[std::size_t(t)])
        EXPECT_GT(started[std::size_t(t)], ended[std::size_t(d)]) << t << " on " << d;
    }
  }
}

TEST(TaskGraph, PreparationsComeFirstAndStayWithinTheBudget) {
  // Budget for three preparations of 100 bytes, with one of 250 that must then run alone;
  // a preparation holds its bytes until its task has run.
  struct TCase {
    unsigned threads;
    double budget;
  };
  for (const TCase c : {TCase{1, 300}, TCase{6, 300}, TCase{6, 100}, TCase{12, 1e9}}) {
    TRandomGraph g(200, 3);
    std::vector<double> cost(200, 0);
    for (TTask t = 0; t < 200; t += 2) {
      cost[std::size_t(t)] = t == 100 ? 250 : 100;
      g.graph.NeedsPreparation(t, cost[std::size_t(t)]);
    }
    std::mutex m;
    double held = 0, peak = 0;
    bool aloneBreached = false;
    std::vector<int> prepared(200, 0);
    bool ranUnprepared = false;
    TTaskGraph::TWork work;
    work.Before = [](TTask x, TTask y) { return x < y; };  // dependencies point to earlier tasks
    work.Prepare = [&](TTask t) {
      std::lock_guard<std::mutex> guard(m);
      if (held > 0 && held + cost[std::size_t(t)] > c.budget) aloneBreached = true;
      held += cost[std::size_t(t)];
      peak = std::max(peak, held);
      prepared[std::size_t(t)] = 1;
    };
    work.Run = [&](TTask t) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      std::lock_guard<std::mutex> guard(m);
      if (cost[std::size_t(t)] > 0 && !prepared[std::size_t(t)]) ranUnprepared = true;
      held -= cost[std::size_t(t)];
    };
    EXPECT_TRUE(g.graph.Run(work, c.threads, c.budget));
    EXPECT_FALSE(ranUnprepared);
    EXPECT_FALSE(aloneBreached) << c.threads << " threads, budget " << c.budget;
    EXPECT_LE(g.graph.PeakHeld(), std::max(c.budget, 250.0));
    // The graph holds a preparation's bytes from just before Prepare until just after Run.
    EXPECT_GE(g.graph.PeakHeld(), peak);
    EXPECT_EQ(held, 0);
  }
}

TEST(TaskGraph, AFailureStopsEveryWorkerAndIsRethrown) {
  const int before = ThreadsOfThisProcess();
  for (bool inPrepare : {false, true}) {
    TTaskGraph graph(1000);
    for (TTask t = 1; t < 1000; ++t)
      if (t % 10) graph.DependsOn(t, t - 1);
    if (inPrepare) graph.NeedsPreparation(50, 1);
    std::atomic<int> afterFailure{0}, running{0};
    std::atomic<bool> failedYet{false};
    TTaskGraph::TWork work;
    work.Before = [](TTask x, TTask y) { return x < y; };
    auto body = [&](TTask t, bool preparing) {
      ++running;
      if (failedYet) ++afterFailure;
      if (t == 50 && preparing == inPrepare) {
        failedYet = true;
        --running;
        throw std::runtime_error("task 50 failed");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      --running;
    };
    work.Prepare = [&](TTask t) { body(t, true); };
    work.Run = [&](TTask t) { body(t, false); };
    EXPECT_THROW(graph.Run(work, 8, 10), std::runtime_error);
    EXPECT_EQ(running.load(), 0);  // nobody still inside a task when Run returned
    // Tasks running when it failed finish; a worker looks at the failure before it takes
    // another, so only one ending in the moment before the failure was reported may start.
    EXPECT_LE(afterFailure.load(), 8);
  }
  EXPECT_EQ(ThreadsOfThisProcess(), before);
}

TEST(TaskGraph, OutOfMemoryBesideOthersIsRetriedAlone) {
  // Task 40 runs out of memory the first time: with other workers beside it the graph puts
  // it back and goes on one task at a time; a lone worker has nothing to give way to.
  for (unsigned threads : {1u, 6u}) {
    TRandomGraph g(120, 11);
    for (TTask t = 0; t < 120; t += 3) g.graph.NeedsPreparation(t, 1);
    std::atomic<bool> thrown{false}, retried{false};
    std::atomic<int> busy{0}, crowdedAfter{0}, preparedAfter{0};
    std::vector<std::atomic<int>> ended(120);
    TTaskGraph::TWork work;
    work.Before = [](TTask x, TTask y) { return x < y; };
    work.Prepare = [&](TTask) {
      if (retried) ++preparedAfter;
      ++busy;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      --busy;
    };
    work.Run = [&](TTask t) {
      // Task 40 is retried only once nothing runs or is prepared: from then on each task
      // runs alone.
      if (t == 40 && thrown) retried = true;
      if (++busy > 1 && retried) ++crowdedAfter;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      --busy;
      if (t == 40 && !thrown.exchange(true)) throw std::bad_alloc();
      ++ended[std::size_t(t)];
    };
    if (threads == 1) {
      EXPECT_THROW(g.graph.Run(work, threads, 1e9), std::bad_alloc);
      continue;
    }
    EXPECT_TRUE(g.graph.Run(work, threads, 1e9));
    EXPECT_TRUE(g.graph.RanAlone());
    for (TTask t = 0; t < 120; ++t) EXPECT_EQ(ended[std::size_t(t)].load(), 1) << t;
    EXPECT_TRUE(retried.load());
    EXPECT_EQ(crowdedAfter.load(), 0);
    EXPECT_EQ(preparedAfter.load(), 0);
  }
}

TEST(TaskGraph, StopLeavesTheRestAndReturnsFalse) {
  TTaskGraph graph(100);
  std::atomic<int> ran{0};
  TTaskGraph::TWork work;
  work.Before = [](TTask x, TTask y) { return x < y; };
  work.Run = [&](TTask t) {
    ++ran;
    if (t == 10) graph.Stop();
  };
  EXPECT_FALSE(graph.Run(work, 1, 0));
  EXPECT_EQ(ran.load(), 11);
}

TEST(TaskGraph, EmptyGraphAndBadArguments) {
  TTaskGraph empty(0);
  TTaskGraph::TWork work;
  work.Before = [](TTask x, TTask y) { return x < y; };
  work.Run = [](TTask) { FAIL(); };
  EXPECT_TRUE(empty.Run(work, 4, 0));
  EXPECT_THROW(empty.Run(work, 4, 0), std::logic_error);
  TTaskGraph g(3);
  EXPECT_THROW(g.DependsOn(0, 3), std::invalid_argument);
  EXPECT_THROW(g.DependsOn(-1, 0), std::invalid_argument);
  EXPECT_THROW(g.DependsOn(1, 1), std::invalid_argument);
  g.NeedsPreparation(2, 5);
  EXPECT_THROW(g.NeedsPreparation(2, 5), std::invalid_argument);
}

}  // namespace

namespace {

// Tasks that count how many run at once, each prepared and costing 10 bytes to run.
struct TRoomCase {
  TTaskGraph graph{40};
  std::atomic<int> running{0}, most{0}, prepared{0}, ran{0}, gates{0};
  TTaskGraph::TWork work;
  explicit TRoomCase(double room) {
    for (TTask t = 0; t < 40; ++t) {
      graph.NeedsPreparation(t, 10);
      graph.RunNeeds(t, 10);
    }
    work.Before = [](TTask x, TTask y) { return x < y; };
    work.Prepare = [&](TTask) { ++prepared; };
    work.Run = [&](TTask) {
      const int now = ++running;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      --running;
      ++ran;
    };
    work.Room = [room] { return room; };
    work.Free = [] { return 1e12; };
    work.Gate = [&] {
      ++gates;
      return std::make_shared<int>(0);
    };
  }
};

}  // namespace

// With room for everything the graph runs as without a Room; with none, every preparation
// is left out and the tasks run one at a time, each through the gate, and all of them run.
TEST(TaskGraph, ShortOfRoomPreparationsAreLeftOutAndTasksRunOneAtATime) {
  TRoomCase ample(1e12);
  ASSERT_TRUE(ample.graph.Run(ample.work, 4, 1e9));
  EXPECT_EQ(ample.prepared, 40);
  EXPECT_EQ(ample.graph.PreparationsLeftOut(), 0);
  EXPECT_EQ(ample.gates, 0);
  EXPECT_EQ(ample.ran, 40);

  TRoomCase none(0);
  ASSERT_TRUE(none.graph.Run(none.work, 4, 1e9));
  EXPECT_EQ(none.prepared, 0);
  EXPECT_EQ(none.graph.PreparationsLeftOut(), 40);
  EXPECT_EQ(none.most, 1);
  EXPECT_EQ(none.gates, 40);
  EXPECT_EQ(none.ran, 40);
}
