// The registry of temporary files that a signal handler empties.
#include <gtest/gtest.h>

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
