// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// What a benchmark case reports besides its wall time: the process's CPU time (all threads,
// user and system), the average number of busy cores, and the peak resident memory.
#pragma once

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// Resets the kernel's peak-RSS mark of this process (Linux 4.0 and later).
inline void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

inline double ResidentMegabytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = field;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
  return 0;
}

inline double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// One measured stretch: wall and CPU seconds from construction to Stop, peak memory over it.
class TMeasure {
 public:
  TMeasure() : wall_(std::chrono::steady_clock::now()), cpu_(ProcessCpuSeconds()) { ResetPeak(); }
  // Sets the iteration's manual time to the wall time and accumulates the figures.
  void Stop(benchmark::State& state) {
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
    const double cpu = ProcessCpuSeconds() - cpu_;
    state.SetIterationTime(wall);
    state.counters["cpu_s"] = cpu;
    state.counters["busy_cores"] = wall > 0 ? cpu / wall : 0;
    state.counters["peak_MB"] = ResidentMegabytes("VmHWM:");
  }

 private:
  std::chrono::steady_clock::time_point wall_;
  double cpu_;
};

// The busy cores over a measured stretch, sampled every 20 ms on a thread of its own: where
// a run leaves cores idle. Stop reports few_cores_s, the seconds during which fewer than
// two thirds of `cores` were busy, and prints the timeline (busy cores per 100 ms) to
// stderr under `name`.
class TCoreTimeline {
 public:
  explicit TCoreTimeline(unsigned cores) : cores_(cores), sampler_([this] { Sample(); }) {}
  ~TCoreTimeline() {
    if (sampler_.joinable()) {
      stop_ = true;
      sampler_.join();
    }
  }
  void Stop(benchmark::State& state, const char* name) {
    stop_ = true;
    sampler_.join();
    double few = 0;
    for (const double busy : busy_)
      if (busy < cores_ * 2.0 / 3.0) few += kPeriod;
    state.counters["few_cores_s"] = few;
    std::fprintf(stderr, "%s: busy cores per 100 ms:", name);
    for (std::size_t i = 0; i + 5 <= busy_.size(); i += 5) {
      double sum = 0;
      for (std::size_t k = i; k < i + 5; ++k) sum += busy_[k];
      std::fprintf(stderr, " %.1f", sum / 5);
    }
    std::fprintf(stderr, "\n");
  }

 private:
  static constexpr double kPeriod = 0.02;
  void Sample() {
    auto next = std::chrono::steady_clock::now();
    double cpu = ProcessCpuSeconds();
    while (!stop_) {
      next += std::chrono::milliseconds(20);
      std::this_thread::sleep_until(next);
      const double now = ProcessCpuSeconds();
      busy_.push_back((now - cpu) / kPeriod);
      cpu = now;
    }
  }
  const unsigned cores_;
  std::atomic<bool> stop_{false};
  std::vector<double> busy_;
  std::thread sampler_;
};

}  // namespace bench
