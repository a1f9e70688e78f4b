// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// colorize --output-dir: many projects with one pool of threads, one progress bar, and a
// summary naming every file that failed.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/Cli.h"
#include "cli/ColorizeFiles.h"
#include "cli/Signals.h"
#include "formats/FileFormats.h"
#include "platform/Cores.h"
#include "platform/SafeFile.h"

namespace {

// The threads the whole batch may use.
unsigned BatchThreads() {
  return UsableCores();
}

// Threads for a picture of `pixels`: one per block the slow method solves side by side (a
// block is BlockSize pixels of the half-size picture, four times as many of the picture), at
// least one, at most all. The fast method's parallel loops scale alike. Small pictures thus
// run several at once, each on few threads, and a large one on every thread.
unsigned ThreadsFor(std::int64_t pixels, int blockSize, unsigned budget) {
  const std::int64_t perThread = std::max<std::int64_t>(1, 4 * std::int64_t(blockSize));
  const std::int64_t want = (pixels + perThread - 1) / perThread;
  return unsigned(std::clamp<std::int64_t>(want, 1, budget));
}

// Threads handed to the files in the order of the command line: a file waits until its
// turn has come and enough threads are free, so a large picture is not passed over for
// ever by the small ones behind it.
class TThreadPool {
 public:
  explicit TThreadPool(unsigned threads) : free_(threads) {}
  unsigned Claim(std::size_t turn, unsigned want) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return next_ == turn && free_ >= want; });
    free_ -= want;
    ++next_;
    cv_.notify_all();
    return want;
  }
  // A file that failed before it claimed any gives up its turn.
  void Pass(std::size_t turn) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return next_ == turn; });
    ++next_;
    cv_.notify_all();
  }
  void Release(unsigned threads) {
    std::lock_guard<std::mutex> lock(m_);
    free_ += threads;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  unsigned free_;
  std::size_t next_ = 0;
};

std::string Duration(double seconds) {
  const long s = long(seconds + 0.5);
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  return std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min";
}

std::size_t TerminalWidth() {
  winsize ws{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 20) return ws.ws_col;
  return 80;
}

// The standard error of a batch: message lines, and on a terminal one bar below them.
class TConsole {
 public:
  explicit TConsole(bool bar) : bar_(bar), width_(bar ? TerminalWidth() : 80) {}
  void Line(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_);
    Clear();
    std::fprintf(stderr, "%s\n", text.c_str());
    Draw();
  }
  void Bar(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_);
    barText_ = text;
    Clear();
    Draw();
  }
  void EndBar() {
    std::lock_guard<std::mutex> lock(m_);
    Clear();
    bar_ = false;
  }

 private:
  void Clear() {
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
  }
  void Draw() {
    if (!bar_ || barText_.empty()) return;
    std::string t = barText_;
    if (t.size() >= width_) t.resize(width_ - 1);
    std::fputs(t.c_str(), stderr);
    std::fflush(stderr);
    shown_ = true;
  }
  std::mutex m_;
  bool bar_;
  bool shown_ = false;
  std::size_t width_;
  std::string barText_;
};

}  // namespace

std::string BatchOutputName(const std::string& project, const std::string& dir,
                            const TFileType& type) {
  const std::string stem = std::filesystem::path(project).stem().string();
  std::string folder = dir;
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder + stem + std::string(type.Extensions[0]);
}

int ColorizeBatch(const TColorizeOptions& o, const std::vector<std::string>& projects,
                  const std::string& dir) {
  const TFileType& type = o.Format ? *o.Format : *FileTypeOf(".png");
  std::vector<std::string> outputs;
  std::map<std::string, std::string> byOutput;
  for (const std::string& project : projects) {
    if (project == "-") throw EUsage("colorize --output-dir DIR takes project files, not -");
    outputs.push_back(BatchOutputName(project, dir, type));
    const auto [it, fresh] = byOutput.emplace(outputs.back(), project);
    if (!fresh)
      throw EUsage(it->second + " and " + project + " would both be colorized into " +
                   outputs.back());
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw EFileError("Cannot write " + dir + ": " + ec.message());

  const std::size_t n = projects.size();
  const unsigned budget = BatchThreads();
  TThreadPool pool(budget);
  TConsole console(!o.Quiet && isatty(STDERR_FILENO) == 1);
  std::vector<std::string> errors(n);  // empty: done
  std::atomic<std::size_t> next{0}, done{0};
  std::atomic<std::size_t> current{0};  // the file last begun, for the bar

  auto work = [&] {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= n) return;
      current.store(i);
      unsigned claimed = 0;
      TCliRun run;
      run.OwnBar = false;
      TColorizeFile file{projects[i], "", outputs[i], [&](std::int64_t pixels) {
                           claimed = pool.Claim(i, ThreadsFor(pixels, o.Request.BlockSize, budget));
                           return claimed;
                         }};
      std::string error;
      try {
        if (ColorizeFile(o, file, run, [&](const std::string& line) { console.Line(line); }) == 0)
          EndOutput();  // a signal from now on ends the batch; this file stays
      } catch (const std::bad_alloc&) {
        error = projects[i] + ": Not enough memory to colorize it";
      } catch (const std::length_error&) {
        error = projects[i] + ": Not enough memory to colorize it";
      } catch (const std::exception& e) {
        error = e.what();
        if (error.find(projects[i]) == std::string::npos) error = projects[i] + ": " + error;
      }
      if (claimed)
        pool.Release(claimed);
      else
        pool.Pass(i);
      if (!error.empty()) {
        console.Line("tintavo-cli: " + error);
        errors[i] = error;
      }
      done.fetch_add(1);
    }
  };

  const auto start = std::chrono::steady_clock::now();
  const unsigned workers = std::max(1u, ThreadsThatFit(unsigned(std::min<std::size_t>(n, budget))));
  std::vector<std::thread> team;
  for (unsigned k = 1; k < workers; ++k) {
    try {
      team.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the others take its files
    }
  }
  std::thread bar;
  std::atomic<bool> finished{false};
  if (!o.Quiet && isatty(STDERR_FILENO) == 1) {
    try {
      bar = std::thread([&] {
        while (!finished.load()) {
          constexpr int kWidth = 20;
          const std::size_t d = done.load();
          const double elapsed =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          std::string text = "[";
          for (int k = 0; k < kWidth; ++k) text += std::size_t(k) < d * kWidth / n ? '#' : '.';
          text += "] " + std::to_string(d) + "/" + std::to_string(n) + " files";
          if (d < n) text += ", now " + projects[current.load()];
          if (d > 0 && d < n) text += ", about " + Duration(elapsed / d * (n - d)) + " left";
          console.Bar(text);
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
      });
    } catch (const std::system_error&) {
      // no bar then
    }
  }
  work();
  for (std::thread& t : team) t.join();
  finished.store(true);
  if (bar.joinable()) bar.join();
  console.EndBar();

  std::vector<std::string> failed;
  for (std::size_t i = 0; i < n; ++i)
    if (!errors[i].empty()) failed.push_back(projects[i]);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (failed.empty()) {
    if (!o.Quiet)
      std::fprintf(stderr, "Colorized %zu file%s into %s in %s\n", n, n == 1 ? "" : "s",
                   dir.c_str(), Duration(seconds).c_str());
    return 0;
  }
  std::string list;
  for (const std::string& f : failed) list += (list.empty() ? "" : ", ") + f;
  std::fprintf(stderr, "tintavo-cli: %zu of %zu files failed: %s\n", failed.size(), n,
               list.c_str());
  return 1;
}
