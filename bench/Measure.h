// What a benchmark case reports besides its wall time: the process's CPU time (all threads,
// user and system), the average number of busy cores, and the peak resident memory.
#pragma once

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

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

}  // namespace bench
