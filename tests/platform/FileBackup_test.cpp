// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Keeping a file aside under a backup name: the names in turn, never over an earlier
// backup, one backup per file however often it is asked for, links followed.
#include "platform/FileBackup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/SafeFile.h"

namespace fs = std::filesystem;

namespace {

class TBackupDir {
 public:
  TBackupDir() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("tintavo-backup-" + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  ~TBackupDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string operator()(const std::string& name) const { return (dir_ / name).string(); }
  std::size_t Count() const {
    return std::size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

 private:
  fs::path dir_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void Replace(const std::string& path, const std::string& bytes) {
  TSafeFileWriter w(path);
  w.Write(bytes.data(), bytes.size());
  w.Commit();
}

// The i-th backup name of a file: .bak, .bak.1, ...
std::string BackupName(const std::string& path, int i) {
  std::string name = path + ".bak";
  if (i) {
    name += '.';
    name += std::to_string(i);
  }
  return name;
}

}  // namespace

TEST(FileBackup, KeepsTheBytesWhenTheFileIsReplaced) {
  const TBackupDir dir;
  const std::string file = dir("colors.ini");
  WriteAll(file, "first");
  EXPECT_EQ(KeepFileBackup(file), file + ".bak");
  // The file itself is still there until it is written over.
  EXPECT_EQ(ReadAll(file), "first");
  Replace(file, "second");
  EXPECT_EQ(ReadAll(file + ".bak"), "first");

  // A later backup takes the next name; the earlier ones stay as they are.
  EXPECT_EQ(KeepFileBackup(file), file + ".bak.1");
  Replace(file, "third");
  EXPECT_EQ(KeepFileBackup(file), file + ".bak.2");
  EXPECT_EQ(ReadAll(file + ".bak"), "first");
  EXPECT_EQ(ReadAll(file + ".bak.1"), "second");
  EXPECT_EQ(ReadAll(file + ".bak.2"), "third");
}

TEST(FileBackup, OneBackupOfTheSameFile) {
  const TBackupDir dir;
  const std::string file = dir("colors.ini");
  WriteAll(file, "bytes");
  // A run that ended before it wrote the file leaves its backup: the next run finds it.
  EXPECT_EQ(KeepFileBackup(file), file + ".bak");
  EXPECT_EQ(KeepFileBackup(file), file + ".bak");
  EXPECT_EQ(dir.Count(), 2u);
  // A backup of the same bytes that is another file is still another file's.
  fs::remove(file + ".bak");
  WriteAll(file + ".bak", "bytes");
  EXPECT_EQ(KeepFileBackup(file), file + ".bak.1");
  EXPECT_EQ(ReadAll(file + ".bak"), "bytes");
}

TEST(FileBackup, ANameTakenByAnythingIsSkipped) {
  const TBackupDir dir;
  const std::string file = dir("colors.ini");
  WriteAll(file, "mine");
  fs::create_directory(file + ".bak");
  fs::create_symlink(dir("nowhere"), file + ".bak.1");
  WriteAll(file + ".bak.3", "old");
  EXPECT_EQ(KeepFileBackup(file), file + ".bak.2");
  EXPECT_EQ(KeepFileBackup(file), file + ".bak.2");
  EXPECT_TRUE(fs::is_directory(file + ".bak"));
  EXPECT_TRUE(fs::is_symlink(file + ".bak.1"));
  EXPECT_FALSE(fs::exists(dir("nowhere")));
  EXPECT_EQ(ReadAll(file + ".bak.3"), "old");
}

TEST(FileBackup, ALinkKeepsItsTarget) {
  const TBackupDir dir;
  fs::create_directories(dir("real"));
  fs::create_directories(dir("config"));
  const std::string target = dir("real/colors.ini");
  const std::string link = dir("config/colors.ini");
  WriteAll(target, "through the link");
  fs::create_symlink(target, link);
  // Beside the file the writer replaces, which is the link's target.
  EXPECT_EQ(KeepFileBackup(link), target + ".bak");
  Replace(link, "new");
  EXPECT_EQ(ReadAll(target + ".bak"), "through the link");
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST(FileBackup, Refusals) {
  const TBackupDir dir;
  const std::string file = dir("colors.ini");
  const auto message = [](const std::string& path) {
    try {
      KeepFileBackup(path);
    } catch (const EFileError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message(file), "Cannot keep a backup of " + file + ": No such file or directory");
  EXPECT_EQ(message(dir("")), "Cannot keep a backup of " + dir("") + ": not a regular file");

  // Every name taken: nothing is replaced, nothing moved.
  WriteAll(file, "mine");
  for (int i = 0; i < kMaxFileBackups; ++i) WriteAll(BackupName(file, i), "earlier");
  EXPECT_EQ(message(file), "Cannot keep a backup of " + file + ": the names " + file +
                               ".bak to .bak." + std::to_string(kMaxFileBackups - 1) +
                               " are all taken");
  EXPECT_EQ(ReadAll(file), "mine");
  EXPECT_EQ(ReadAll(file + ".bak"), "earlier");
  EXPECT_EQ(dir.Count(), std::size_t(kMaxFileBackups) + 1);
}
