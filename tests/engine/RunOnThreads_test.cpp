// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/RunOnThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

TEST(RunOnThreads, EachNumberRunsOnceOnItsOwnThreadTheFirstOnTheCaller) {
  for (unsigned count : {0u, 1u, 2u, 5u, 16u}) {
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex lock;
    // One slot more than asked for, so that a count of 0, which is still expected to make one call
    // with k = 0, has an element to count in.
    std::vector<int> calls(count + 1, 0);
    std::vector<std::thread::id> ids;
    std::vector<unsigned> teams;
    const unsigned team = RunOnThreads(count, [&](unsigned k, unsigned t) {
      std::lock_guard<std::mutex> guard(lock);
      // Stops a k out of range before it indexes calls; a failed ASSERT leaves only this lambda,
      // not the test.
      ASSERT_LT(k, calls.size());
      ++calls[k];
      ids.push_back(std::this_thread::get_id());
      teams.push_back(t);
      if (k == 0) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
      }
    });
    EXPECT_EQ(team, std::max(count, 1u));  // the system has 16 threads to give
    for (unsigned k = 0; k < team; ++k) EXPECT_EQ(calls[k], 1) << count << " " << k;
    for (unsigned t : teams) EXPECT_EQ(t, team);
    std::sort(ids.begin(), ids.end());
    // Sorting puts equal ids side by side, so unique returns the end only if no two calls shared a
    // thread.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << count;
  }
}

TEST(RunOnThreads, TheCallsRunAtTheSameTime) {
  // Each call waits for all the others to have started: calls run one after another would
  // never get there.
  std::atomic<unsigned> arrived{0};
  std::atomic<bool> allMet{true};
  RunOnThreads(4, [&](unsigned, unsigned team) {
    arrived.fetch_add(1);
    // The time limit turns calls run in sequence into a failed test instead of an endless wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Compares with the team reported, not with 4, so a smaller team can still meet.
    while (arrived.load() < team)
      if (std::chrono::steady_clock::now() > deadline) {
        allMet = false;
        return;
      }
  });
  EXPECT_TRUE(allMet);
}

TEST(RunOnThreads, TheFirstErrorIsRethrownOnceEveryCallHasReturned) {
  // Call 0 throws on the caller's thread, call 2 on another.
  for (unsigned thrower : {0u, 2u}) {
    std::atomic<unsigned> returned{0};
    try {
      RunOnThreads(3, [&](unsigned k, unsigned) {
        if (k == thrower) throw std::runtime_error("call " + std::to_string(k));
        // Delays the other two calls past the throw, so a rethrow that did not wait for them would
        // find returned below 2.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        returned.fetch_add(1);
      });
      ADD_FAILURE() << "no error from call " << thrower;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "call " + std::to_string(thrower));
    }
    EXPECT_EQ(returned.load(), 2u);
  }
}
