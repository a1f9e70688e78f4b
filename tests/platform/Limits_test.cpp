// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The memory and CPU limits of a control group, read from a group laid out in a scratch
// folder as the kernel lays out v1 and v2 groups, and the thread count a run is given.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/Cores.h"
#include "platform/Limits.h"

namespace fs = std::filesystem;

namespace {

// Feeds the cgroup, meminfo and process-list readers small text files instead of the real kernel
// ones. TFakeSystem makes the scratch folder and fills a TSystemFiles with paths into it; a test
// writes the files it needs and passes that struct to the function under test. Infinity stands for
// "no limit" throughout, so the smallest of several limits can be taken directly. The last two
// tests use no files: they cover parsing a thread count and the process-wide override, which has
// to be reset before other tests run.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMB = 1 << 20;

// Owns one scratch folder for its lifetime. Until Write is called the cgroup and meminfo files do
// not exist, so a new object stands for a system that reports no limits.
class TFakeSystem {
 public:
  TFakeSystem() {
    std::random_device rd;
    // The random number keeps test processes running at the same time out of each other's folders.
    root_ = fs::temp_directory_path() / ("tintavo-limits-" + std::to_string(rd()));
    fs::create_directories(root_ / "sys");
    files.ProcSelfCgroup = (root_ / "cgroup").string();
    files.CgroupRoot = (root_ / "sys").string();
    files.MemInfo = (root_ / "meminfo").string();
  }
  ~TFakeSystem() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, which would end the
    // program from inside a destructor.
    fs::remove_all(root_, ec);
  }
  // A file under the cgroup root (its folders made), or at the top for "cgroup"/"meminfo".
  void Write(const std::string& path, const std::string& text) const {
    // The match is on the whole name, so "cgroup.controllers" goes under sys and only the exact
    // "cgroup" and "meminfo" land at the top.
    const fs::path p = path == "cgroup" || path == "meminfo" ? root_ / path : root_ / "sys" / path;
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // reader opens it. Writing a path again replaces its content.
    std::ofstream(p) << text;
  }
  TSystemFiles files;

 private:
  fs::path root_;
};

// Gives a whole byte count and a newline, as the kernel prints it: Bytes(300) is "314572800\n".
std::string Bytes(double megabytes) {
  return std::to_string(static_cast<long long>(megabytes * kMB)) + "\n";
}

}  // namespace

// Each case lays out one group; MB of what it has left.
TEST(Limits, MemoryLeftInTheGroup) {
  struct TCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    double left;  // MB, or infinity
  };
  // In v1 a line names its controllers, and the group lies in a folder called after them:
  // memory/batch/job here.
  const std::string v1 = "12:memory:/batch/job\n4:cpu,cpuacct:/batch/job\n";
  // The v2 line has an empty controller list. With cgroup.controllers at the root the group is
  // looked for there, otherwise under unified/.
  const std::string v2 = "0::/batch/job\n";
  // The room is limit minus use plus inactive file pages, so 1000 - 300 + 200 gives 900 and 2048 -
  // 148 + 100 gives 2000. Parent groups count too: 500 - 450 = 50 beats the job's own 700. Use
  // above the limit gives 0, not a negative number. A valid limit whose use cannot be read also
  // gives 0, while an unreadable limit counts as none.
  const std::vector<TCase> cases = {
      {"no cgroup file", {}, kInf},
      {"v2 max",
       {{"cgroup", v2},
        {"cgroup.controllers", "memory\n"},
        {"batch/job/memory.max", "max\n"},
        {"batch/job/memory.current", Bytes(100)}},
       kInf},
      {"v2 number",
       {{"cgroup", v2},
        {"cgroup.controllers", "memory\n"},
        {"batch/job/memory.max", Bytes(1000)},
        {"batch/job/memory.current", Bytes(300)}},
       700},
      {"v2 page cache counts as free",
       {{"cgroup", v2},
        {"cgroup.controllers", "memory\n"},
        {"batch/job/memory.max", Bytes(1000)},
        {"batch/job/memory.current", Bytes(300)},
        {"batch/job/memory.stat", "anon 1\ninactive_file " + Bytes(200)}},
       900},
      {"v2 the group above is tighter",
       {{"cgroup", v2},
        {"cgroup.controllers", "memory\n"},
        {"batch/memory.max", Bytes(500)},
        {"batch/memory.current", Bytes(450)},
        {"batch/job/memory.max", Bytes(1000)},
        {"batch/job/memory.current", Bytes(300)}},
       50},
      {"v2 over its limit",
       {{"cgroup", v2},
        {"cgroup.controllers", "memory\n"},
        {"batch/job/memory.max", Bytes(100)},
        {"batch/job/memory.current", Bytes(300)}},
       0},
      {"v2 on a hybrid system",
       {{"cgroup", v2},
        {"unified/batch/job/memory.max", Bytes(800)},
        {"unified/batch/job/memory.current", Bytes(100)}},
       700},
      {"v1 number",
       {{"cgroup", v1},
        {"memory/batch/job/memory.limit_in_bytes", Bytes(2048)},
        {"memory/batch/job/memory.usage_in_bytes", Bytes(148)},
        {"memory/batch/job/memory.stat", "cache 5\ntotal_inactive_file " + Bytes(100)}},
       2000},
      {"v1 unlimited",
       {{"cgroup", v1},
        {"memory/batch/job/memory.limit_in_bytes", "9223372036854771712\n"},
        {"memory/batch/job/memory.usage_in_bytes", Bytes(48)}},
       kInf},
      // In a container the group is mounted as the root: its outer path is not there.
      {"v1 mounted as the root",
       {{"cgroup", v1},
        {"memory/memory.limit_in_bytes", Bytes(600)},
        {"memory/memory.usage_in_bytes", Bytes(100)}},
       500},
      {"v1 use unreadable",
       {{"cgroup", v1}, {"memory/batch/job/memory.limit_in_bytes", Bytes(600)}},
       0},
      {"garbage",
       {{"cgroup", "x\n::\n7:memory:relative\n0::/../up\n"},
        {"memory/memory.limit_in_bytes", "-5\n"}},
       kInf},
      {"v1 garbage limit",
       {{"cgroup", v1},
        {"memory/batch/job/memory.limit_in_bytes", "1e9\n"},
        {"memory/batch/job/memory.usage_in_bytes", "12 34\n"}},
       kInf},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder per case, so files of an earlier layout cannot leak into the next.
    TFakeSystem sys;
    for (const auto& [path, text] : c.files) sys.Write(path, text);
    const double left = CgroupMemoryLeft(sys.files);
    // Infinity minus infinity is not a number, so unlimited cases are checked with isinf instead
    // of a tolerance.
    if (std::isinf(c.left))
      EXPECT_TRUE(std::isinf(left)) << left / kMB;
    else
      EXPECT_NEAR(left / kMB, c.left, 1e-6);
  }
}

// The smallest of the group's room, the machine's available memory and the address space.
TEST(Limits, MemoryLeftIsTheSmallestOfGroupMachineAndAddressSpace) {
  TFakeSystem sys;
  // MemFree is tiny on purpose: a reader that took it instead of MemAvailable would fail the next
  // check.
  sys.Write("meminfo", "MemTotal: 8000000 kB\nMemFree: 100 kB\nMemAvailable: 2048000 kB\n");
  EXPECT_DOUBLE_EQ(MachineMemoryAvailable(sys.files), 2048000.0 * 1024);
  // There is no cgroup file yet, so the group sets no bound. AddressSpaceLeft describes the real
  // test process and may be the smaller figure under a resource limit, hence its place in the
  // expected value.
  EXPECT_DOUBLE_EQ(MemoryLeft(sys.files), std::min(2048000.0 * 1024, AddressSpaceLeft()));
  sys.Write("cgroup", "0::/j\n");
  sys.Write("cgroup.controllers", "memory\n");
  sys.Write("j/memory.max", Bytes(300));
  sys.Write("j/memory.current", Bytes(100));
  // The group now has 300 - 100 = 200 MB left, less than the 2000 MB the meminfo text offers.
  EXPECT_DOUBLE_EQ(MemoryLeft(sys.files), std::min(200 * kMB, AddressSpaceLeft()));
  TFakeSystem none;
  EXPECT_TRUE(std::isinf(MachineMemoryAvailable(none.files)));
}

TEST(Limits, CpuQuotaOfTheGroup) {
  struct TCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    // Whole cores, rounded up: 250000 / 100000 is 2.5 and gives 3, and a tenth of a core still
    // gives 1. A period of zero gives no quota rather than a division by zero.
    double cores;
  };
  const std::vector<TCase> cases = {
      {"none", {}, kInf},
      {"v2 max",
       {{"cgroup", "0::/j\n"}, {"cgroup.controllers", "cpu\n"}, {"j/cpu.max", "max 100000\n"}},
       kInf},
      {"v2 two and a half cores",
       {{"cgroup", "0::/j\n"}, {"cgroup.controllers", "cpu\n"}, {"j/cpu.max", "250000 100000\n"}},
       3},
      {"v2 a tenth of a core",
       {{"cgroup", "0::/j\n"}, {"cgroup.controllers", "cpu\n"}, {"j/cpu.max", "10000 100000\n"}},
       1},
      {"v1 no quota",
       {{"cgroup", "3:cpu,cpuacct:/j\n"},
        {"cpu,cpuacct/j/cpu.cfs_quota_us", "-1\n"},
        {"cpu,cpuacct/j/cpu.cfs_period_us", "100000\n"}},
       kInf},
      {"v1 two cores",
       {{"cgroup", "3:cpu,cpuacct:/j\n"},
        {"cpu,cpuacct/j/cpu.cfs_quota_us", "200000\n"},
        {"cpu,cpuacct/j/cpu.cfs_period_us", "100000\n"}},
       2},
      {"v1 zero period",
       {{"cgroup", "3:cpu:/j\n"},
        {"cpu/j/cpu.cfs_quota_us", "200000\n"},
        {"cpu/j/cpu.cfs_period_us", "0\n"}},
       kInf},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeSystem sys;
    for (const auto& [path, text] : c.files) sys.Write(path, text);
    EXPECT_EQ(CgroupCpuQuota(sys.files), c.cores);
  }
}

// Runs of this program in the group: this process and a forked copy of it, not another
// program (pid 1) nor a process that is gone.
TEST(Limits, RunsInTheGroupAreThoseOfThisProgram) {
  TFakeSystem sys;
  sys.Write("cgroup", "9:memory:/j\n");
  // Without a process list the caller still counts itself, so the result is 1 and not 0.
  EXPECT_EQ(RunsInCgroup(sys.files), 1u);  // no cgroup.procs
  // The pipe keeps the child alive while it is being counted: it blocks in read until the parent
  // closes the write end.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child must drop its own copy of the write end, or its read would never see the end of
    // the pipe.
    close(ready[1]);
    char c;
    // A negative result, such as an interrupted call, is tried again; end of file returns 0 and
    // ends the loop.
    while (read(ready[0], &c, 1) < 0) {
    }
    // Leaves at once, without returning into the test, where the destructor of sys would delete
    // the folder the parent still uses.
    _exit(0);
  }
  close(ready[0]);
  // The last number is above the highest pid Linux hands out, so it stands for a process that is
  // gone.
  sys.Write("memory/j/cgroup.procs",
            "1\n" + std::to_string(getpid()) + "\n" + std::to_string(child) + "\n999999999\n");
  EXPECT_EQ(RunsInCgroup(sys.files), 2u);
  sys.Write("memory/j/cgroup.procs", "1\n");
  EXPECT_EQ(RunsInCgroup(sys.files), 1u);  // this one counts even when not listed
  // Has to come before waitpid: with the write end open the child would never exit and both would
  // wait forever.
  close(ready[1]);
  int status = 0;
  waitpid(child, &status, 0);
}

// Accepts plain decimal digits from 1 to 1024. Zero is the answer for refused input, including
// null, an empty text, a leading space, trailing characters and numbers too big for the type.
TEST(Cores, ThreadCountsAsTheCommandLineTakesThem) {
  const std::vector<std::pair<const char*, unsigned>> cases = {
      {"1", 1}, {"16", 16}, {"1024", 1024}, {"0", 0},   {"1025", 0},       {"-2", 0},
      {"", 0},  {" 3", 0},  {"3x", 0},      {"2.5", 0}, {"99999999999", 0}};
  for (const auto& [text, count] : cases) EXPECT_EQ(ParseThreadCount(text), count) << text;
  EXPECT_EQ(ParseThreadCount(nullptr), 0u);
}

TEST(Cores, AGivenThreadCountReplacesTheCores) {
  // Read before the override, to compare with at the end.
  const unsigned cores = UsableCores();
  SetThreadCount(3);
  EXPECT_EQ(UsableCores(), 3u);
  SetThreadCount(200);  // more than the cores: asked for, so given
  EXPECT_EQ(UsableCores(), 200u);
  // Zero removes the override. It also matters to later tests in the same process, which would
  // otherwise see 200 cores.
  SetThreadCount(0);
  EXPECT_EQ(UsableCores(), cores);
}
