// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The registry of temporary files that a signal handler empties.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/SafeFile.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> n;
  for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
  return n;
}

TEST(SafeFileRegistry, RemovesTheTemporaryFilesOfOpenWritersOnly) {
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("tintavo-safe-" + std::to_string(rd()));
  fs::create_directories(dir);
  // More writers come and go than the table has slots: each frees its slot.
  for (int i = 0; i < 200; ++i) {
    TSafeFileWriter w((dir / ("gone" + std::to_string(i % 3) + ".bin")).string());
    w.Write("x", 1);
    if (i % 2) w.Commit();
  }
  {
    TSafeFileWriter done((dir / "done.bin").string());
    done.Write("d", 1);
    done.Commit();
  }
  auto open = std::make_unique<TSafeFileWriter>((dir / "open.bin").string());
  open->Write("o", 1);
  EXPECT_EQ(Names(dir).size(), 5u);  // gone0..2, done, the open writer's temporary file
  RemoveTemporaryFiles();
  EXPECT_EQ(Names(dir).size(), 4u);
  EXPECT_FALSE(fs::exists(dir / "open.bin"));
  EXPECT_TRUE(fs::exists(dir / "done.bin"));
  open.reset();
  fs::remove_all(dir);
}

}  // namespace

// The writer's own tests: long names, symbolic links, abandoning writes.
namespace {

// A fresh folder; with a variable's name, the folder it names when set (a death test's
// child runs the test again and meets its parent's folder there), which it sets otherwise.
class TDir {
 public:
  explicit TDir(const char* variable = nullptr) {
    if (const char* given = variable ? std::getenv(variable) : nullptr) {
      path_ = given;
      return;
    }
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("tintavo-safe-" + std::to_string(rd()));
    fs::create_directories(path_);
    if (variable) setenv(variable, path_.c_str(), 1);
    variable_ = variable;
    owned_ = true;
  }
  ~TDir() {
    if (!owned_) return;
    if (variable_) unsetenv(variable_);
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator()(const std::string& name) const { return (path_ / name).string(); }
  std::vector<std::string> Names() const { return ::Names(path_); }

 private:
  fs::path path_;
  const char* variable_ = nullptr;
  bool owned_ = false;
};

std::string ReadAll(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  std::string s;
  char buf[256];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  std::fclose(f);
  return s;
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  TSafeFileWriter w(path);
  w.Write(bytes.data(), bytes.size());
  w.Commit();
}

bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// lead, then unit repeated, then 'x' up to bytes in all with ".bin" at the end.
std::string NameOf(std::size_t bytes, const std::string& lead, const std::string& unit) {
  std::string name = lead;
  while (name.size() + unit.size() + 4 <= bytes) name += unit;
  name.append(bytes - 4 - name.size(), 'x');
  return name + ".bin";
}

TEST(SafeFileNames, LongNamesGetATemporaryNameWithinTheLimit) {
  struct TCase {
    std::size_t bytes;
    std::string lead, unit;
  };
  // Multi-byte characters with leads of 0-3 bytes: the cut falls inside a character in some.
  const TCase cases[] = {{238, "", "a"},
                         {250, "", "a"},
                         {255, "", "a"},
                         {250, "", "ж"},
                         {255, "b", "写"},
                         {255, "", "\U0001F600"},
                         {255, "b", "\U0001F600"},
                         {255, "bb", "\U0001F600"},
                         {254, "bbb", "\U0001F600"}};
  for (const TCase& c : cases) {
    TDir dir;
    const std::string name = NameOf(c.bytes, c.lead, c.unit);
    ASSERT_EQ(name.size(), c.bytes);
    WriteWhole(dir(name), "old");
    // Two writers of one name at once: two temporary files, each within the limit.
    TSafeFileWriter first(dir(name)), second(dir(name));
    const std::string start = name.substr(0, 100);
    std::vector<std::string> temps;
    for (const std::string& n : dir.Names())
      if (n != name) temps.push_back(n);
    ASSERT_EQ(temps.size(), 2u) << name;
    for (const std::string& t : temps) {
      EXPECT_LE(t.size(), 255u) << t;
      EXPECT_TRUE(ValidUtf8(t)) << t;
      EXPECT_EQ(t[0], '.') << t;
      EXPECT_EQ(t.compare(1, start.size(), start), 0) << t;
      EXPECT_NE(t.find(".tmp-"), std::string::npos) << t;
    }
    first.Write("one", 3);
    second.Write("two", 3);
    first.Commit();
    EXPECT_EQ(ReadAll(dir(name)), "one");
    second.Commit();
    EXPECT_EQ(ReadAll(dir(name)), "two");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{name});
  }
}

TEST(SafeFileNames, ANameOverTheLimitIsRefusedBeforeAnythingIsMade) {
  TDir dir;
  try {
    TSafeFileWriter w(dir(std::string(252, 'a') + ".bin"));
    FAIL() << "a 256-byte name was taken";
  } catch (const EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("File name too long"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(dir.Names().empty());
}

TEST(SafeFileLinks, ALinkIsWrittenThroughWhetherOrNotItsTargetExists) {
  struct TCase {
    const char* what;
    std::string link, text;  // the link (in the folder) and what it holds
    std::string target;      // the file that is written, in the folder
    bool targetExists;
  };
  TDir probe;  // only for an absolute path of the same kind
  const TCase cases[] = {
      {"dangling, relative", "out.bin", "made.bin", "made.bin", false},
      {"dangling, into a folder", "out.bin", "sub/made.bin", "sub/made.bin", false},
      {"dangling, from a folder", "sub/out.bin", "../made.bin", "made.bin", false},
      {"dangling, absolute", "out.bin", "@/made.bin", "made.bin", false},
      {"to an existing file", "out.bin", "made.bin", "made.bin", true},
      {"to an existing file in a folder", "sub/out.bin", "../made.bin", "made.bin", true},
  };
  for (const TCase& c : cases) {
    TDir dir;
    fs::create_directory(dir("sub"));
    const std::string text = c.text[0] == '@' ? dir(c.text.substr(2)) : c.text;
    fs::create_symlink(text, dir(c.link));
    if (c.targetExists) WriteWhole(dir(c.target), "old");
    EXPECT_EQ(WriteTarget(dir(c.link)),
              text[0] == '/' ? text : dir(c.link).substr(0, dir(c.link).rfind('/') + 1) + text)
        << c.what;
    WriteWhole(dir(c.link), "new");
    EXPECT_TRUE(fs::is_symlink(dir(c.link))) << c.what;
    EXPECT_EQ(fs::read_symlink(dir(c.link)).string(), text) << c.what;
    EXPECT_EQ(ReadAll(dir(c.target)), "new") << c.what;
    EXPECT_EQ(dir.Names().size() + Names(dir("sub")).size(), 3u) << c.what;  // sub, link, target
  }
  // A chain of links ending nowhere.
  TDir dir;
  fs::create_symlink("second.bin", dir("first.bin"));
  fs::create_symlink("third.bin", dir("second.bin"));
  WriteWhole(dir("first.bin"), "new");
  EXPECT_TRUE(fs::is_symlink(dir("first.bin")));
  EXPECT_TRUE(fs::is_symlink(dir("second.bin")));
  EXPECT_EQ(ReadAll(dir("third.bin")), "new");
  EXPECT_EQ(dir.Names().size(), 3u);
}

TEST(SafeFileLinks, ALoopOfLinksIsAClearError) {
  TDir dir;
  fs::create_symlink("b.bin", dir("a.bin"));
  fs::create_symlink("a.bin", dir("b.bin"));
  fs::create_symlink("self.bin", dir("self.bin"));
  for (const std::string name : {"a.bin", "self.bin"}) {
    for (int way = 0; way < 2; ++way) {
      try {
        if (way == 0)
          WriteWhole(dir(name), "new");
        else
          (void)WriteTarget(dir(name));
        ADD_FAILURE() << name << " was written";
      } catch (const EFileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot write " + dir(name) + ": Too many levels of symbolic links");
      }
    }
  }
  EXPECT_EQ(dir.Names().size(), 3u);
}

// A named pipe or a device (a link to /dev/null run as root) is never replaced by a file:
// what is there stays, and the write is a clear error.
TEST(SafeFileLinks, WhatIsNotARegularFileStays) {
  TDir dir;
  ASSERT_EQ(mkfifo(dir("pipe.bin").c_str(), 0644), 0);
  fs::create_symlink("pipe.bin", dir("link.bin"));
  for (const std::string name : {"pipe.bin", "link.bin"}) {
    try {
      WriteWhole(dir(name), "new");
      ADD_FAILURE() << name << " was written";
    } catch (const EFileError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot write " + dir(name) + ": not a regular file");
    }
    EXPECT_TRUE(fs::is_fifo(dir("pipe.bin"))) << name;
  }
  EXPECT_EQ(dir.Names().size(), 2u);
}

// A signal handler's view, in a child process each (as a handler then ends the process). The
// child runs the test anew ("threadsafe" style), not a copy of this process, whose earlier
// commits would count; so the old files are made without the writer, and the folder is
// passed on.
void PlainFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

[[noreturn]] void AbandonBeforeAnyReplace(const TDir& dir) {
  TSafeFileWriter finished(dir("old.bin")), open(dir("new.bin"));
  finished.Write("new", 3);
  finished.Finish();
  open.Write("new", 3);
  _exit(AbandonWrites() ? 3 : 4);
}

[[noreturn]] void AbandonAfterAReplace(const TDir& dir) {
  TSafeFileWriter a(dir("a.bin")), b(dir("b.bin"));
  a.Write("new", 3);
  b.Write("new", 3);
  a.Finish();
  b.Finish();
  a.Commit();
  const bool abandoned = AbandonWrites();
  b.Commit();
  _exit(abandoned ? 4 : 3);
}

TEST(SafeFileAbandon, BeforeAnyReplaceEveryTemporaryFileGoesAndTheTargetsStay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TDir dir("TINTAVO_SAFE_TEST_DIR");
  PlainFile(dir("old.bin"), "old");
  EXPECT_EXIT(AbandonBeforeAnyReplace(dir), testing::ExitedWithCode(3), "");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"old.bin"});
  EXPECT_EQ(ReadAll(dir("old.bin")), "old");
}

TEST(SafeFileAbandon, OnceAFileIsReplacedNothingIsTouchedAndTheOthersStillCommit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TDir dir("TINTAVO_SAFE_TEST_DIR");
  PlainFile(dir("a.bin"), "old");
  PlainFile(dir("b.bin"), "old");
  EXPECT_EXIT(AbandonAfterAReplace(dir), testing::ExitedWithCode(3), "");
  auto names = dir.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.bin", "b.bin"}));
  EXPECT_EQ(ReadAll(dir("a.bin")), "new");
  EXPECT_EQ(ReadAll(dir("b.bin")), "new");
}

}  // namespace
