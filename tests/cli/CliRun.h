// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Running tintavo-cli as a user runs it, for the command-line tests, and a picture to run it on.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/formats/FileTestUtil.h"

namespace clitest {

struct TRun {
  int status = -1;
  std::string err;
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q.append("'\\''");
    else
      q.push_back(c);
  }
  q.push_back('\'');
  return q;
}

// Runs cmd through sh with standard error into the scratch folder, and reads it back.
inline TRun RunShell(const filetest::TScratch& dir, std::string cmd) {
  cmd.append(" 2>" + Quote(dir("stderr.txt")));
  const int rc = std::system(cmd.c_str());
  TRun r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  std::ifstream f(dir("stderr.txt"));
  std::stringstream ss;
  ss << f.rdbuf();
  r.err = ss.str();
  std::filesystem::remove(dir("stderr.txt"));
  return r;
}

// The tool and its arguments as shell text; prefix is shell text run first (limits, traps).
inline std::string CliCommand(const std::vector<std::string>& args, const std::string& prefix) {
  std::string cmd = prefix + Quote(TINTAVO_CLI_PATH);
  for (const auto& a : args) {
    cmd.push_back(' ');
    cmd.append(Quote(a));
  }
  return cmd;
}

// Runs the tool with args through sh; prefix is shell text run first (limits, traps).
inline TRun Cli(const filetest::TScratch& dir, const std::vector<std::string>& args,
                const std::string& prefix = "") {
  return RunShell(dir, CliCommand(args, prefix) + " >/dev/null");
}

// The same with standard input read from the file in (or none: /dev/null) and standard
// output written to the file out (or none: /dev/null).
inline TRun CliStreams(const filetest::TScratch& dir, const std::vector<std::string>& args,
                       const std::string& in, const std::string& out,
                       const std::string& prefix = "") {
  return RunShell(dir, CliCommand(args, prefix) + " <" +
                           (in.empty() ? std::string("/dev/null") : Quote(in)) + " >" +
                           (out.empty() ? std::string("/dev/null") : Quote(out)));
}

// An error: status 1 and exactly one line "tintavo-cli: " + message.
inline void ExpectError(const TRun& r, const std::string& part) {
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err.rfind("tintavo-cli: ", 0), 0u) << r.err;
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
}

// A grey gradient of w × h and its marks: a red and a blue stroke, black elsewhere.
struct TGradientInputs {
  TBitmap32 Grey, Marks;
};

inline TGradientInputs GradientWithTwoStrokes(int w, int h) {
  TGradientInputs in{TBitmap32(w, h), TBitmap32(w, h, clBlack32)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto v = std::uint8_t((x + y) * 255 / (w + h));
      in.Grey.SetPixel(x, y, Color32(v, v, v));
    }
  for (int x = 0; x < w / 2; ++x) {
    in.Marks.SetPixel(x, h / 3, Color32(230, 40, 40));
    in.Marks.SetPixel(w - 1 - x, 2 * h / 3, Color32(40, 60, 230));
  }
  return in;
}

}  // namespace clitest
