// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// A damaged installation of the slow method's libraries: a copy cut short beside the program
// is refused with a clear error before the loader maps it (it died of SIGBUS in dlopen).
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/FileFormats.h"
#include "tests/cli/CliRun.h"
#include "tests/formats/FileTestUtil.h"

namespace fs = std::filesystem;
using namespace clitest;
using namespace filetest;

namespace {

// The tool and both libraries copied into dir, as an installation beside the program.
void Install(const TScratch& dir) {
  // The build must put both libraries next to the tool. copy_file throws when a source is missing
  // or a target already exists, so each call needs a fresh scratch folder.
  const fs::path built = fs::path(TINTAVO_CLI_PATH).parent_path();
  fs::copy_file(TINTAVO_CLI_PATH, dir("tintavo-cli"));
  for (const char* lib : {"libtintavoapi.so", "libspsolver.so"})
    fs::copy_file(built / lib, dir(lib));
}

// Where a library's parts end, read from its own headers: the cuts below fall inside each.
struct TLayout {
  // Each value is an offset one past the part's last byte, so a file cut to exactly that size
  // still holds the whole part. All stay 0 when the file is too short for an ELF header.
  std::uintmax_t header = 0, programHeaders = 0, segments = 0, sectionHeaders = 0;
};

TLayout LayoutOf(const std::string& path) {
  const Bytes b = ReadBytes(path);
  TLayout l;
  Elf64_Ehdr eh{};
  if (b.size() < sizeof eh) return l;
  std::memcpy(&eh, b.data(), sizeof eh);
  l.header = sizeof eh;
  // Table offset plus entry count times entry size: a table at 64 with 10 entries of 56 bytes ends
  // at 624. The cast makes the product as wide as a file size.
  l.programHeaders = eh.e_phoff + std::uintmax_t(eh.e_phnum) * eh.e_phentsize;
  for (unsigned k = 0; k < eh.e_phnum; ++k) {
    Elf64_Phdr ph{};
    std::memcpy(&ph, b.data() + eh.e_phoff + k * sizeof ph, sizeof ph);
    // Only PT_LOAD segments are mapped, and the one reaching furthest decides. p_filesz is used
    // because p_memsz also counts zero-filled memory that has no bytes in the file.
    if (ph.p_type == PT_LOAD)
      l.segments = std::max<std::uintmax_t>(l.segments, ph.p_offset + ph.p_filesz);
  }
  l.sectionHeaders = eh.e_shoff + std::uintmax_t(eh.e_shnum) * eh.e_shentsize;
  return l;
}

TEST(SolverLibraries, ACopyCutShortIsRefusedWithAClearError) {
  struct TCase {
    const char* library;
    std::uintmax_t (*cut)(const TLayout&);  // the bytes left
    const char* why;
  };
  // Each cut leaves the parts before the named one whole, so the message has to name the first
  // part that is damaged. Half of a 64-byte ELF header keeps 32 bytes; the cuts of one byte less
  // than an end test the exact boundary.
  const std::vector<TCase> cases = {
      {"libspsolver.so", [](const TLayout& l) { return l.header / 2; },
       "the file ends inside its ELF header"},
      {"libspsolver.so", [](const TLayout& l) { return l.programHeaders - 1; },
       "the file ends before its program headers"},
      {"libspsolver.so", [](const TLayout& l) { return l.segments / 2; },
       "the file ends before its loadable segments do"},
      {"libtintavoapi.so", [](const TLayout& l) { return l.segments - 1; },
       "the file ends before its loadable segments do"},
      {"libtintavoapi.so", [](const TLayout& l) { return l.sectionHeaders - 1; },
       "the file ends before its section headers"},
  };
  for (const TCase& c : cases) {
    // A new folder for each case gives Install empty targets and keeps a picture from an earlier
    // case from being taken for this one's.
    TScratch dir;
    Install(dir);
    const TGradientInputs in = GradientWithTwoStrokes(64, 48);
    WritePictureFile(dir("grey.png"), in.Grey, 90);
    WritePictureFile(dir("marks.png"), in.Marks, 90);
    const std::string lib = dir(c.library);
    // Measured while the copy is still whole, because the offsets in its headers point at parts
    // the cut removes.
    const TLayout layout = LayoutOf(lib);
    // The cuts rely on this order: segments - 1 still covers the program headers, and
    // sectionHeaders - 1 still covers the segments. A layout left at zeros stops here too, before
    // a subtraction could wrap round.
    ASSERT_GT(layout.segments, layout.programHeaders) << c.library;
    ASSERT_GT(layout.sectionHeaders, layout.segments) << c.library;
    const std::uintmax_t keep = c.cut(layout);
    fs::resize_file(lib, keep);
    const std::string cmd = Quote(dir("tintavo-cli")) + " colorize --method slow " +
                            Quote(dir("grey.png")) + " " + Quote(dir("marks.png")) + " " +
                            Quote(dir("out.png")) + " >/dev/null 2>" + Quote(dir("err.txt"));
    // system() returns a wait status, not the exit code, so it is decoded with WIFEXITED and
    // WEXITSTATUS.
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << c.library << " " << keep << ": ended by a signal";
    TRun r;
    r.status = WEXITSTATUS(rc);
    const Bytes err = ReadBytes(dir("err.txt"));
    r.err.assign(err.begin(), err.end());
    SCOPED_TRACE(std::string(c.library) + " cut to " + std::to_string(keep) + " bytes");
    ExpectError(r, "Cannot load the library " + std::string(c.library) +
                       " of the slow method: " + lib + ": " + c.why);
    EXPECT_FALSE(fs::exists(dir("out.png")));
  }
}

TEST(SolverLibraries, AMissingLibraryNamesEveryFolderLookedIn) {
  // An installed layout, bin/ and lib/tintavo/, with the solver's library in neither.
  TScratch dir;
  // "x" need not exist, only its parent is used. The expected message is built from this root, so
  // symbolic links in the scratch path are resolved first.
  const fs::path root = fs::canonical(fs::path(dir("x")).parent_path());
  fs::create_directories(root / "bin");
  fs::create_directories(root / "lib/tintavo");
  fs::copy_file(TINTAVO_CLI_PATH, root / "bin/tintavo-cli");
  fs::copy_file(fs::path(TINTAVO_CLI_PATH).parent_path() / "libtintavoapi.so",
                root / "lib/tintavo/libtintavoapi.so");
  const TGradientInputs in = GradientWithTwoStrokes(64, 48);
  WritePictureFile(dir("grey.png"), in.Grey, 90);
  WritePictureFile(dir("marks.png"), in.Marks, 90);
  const std::string cmd = Quote((root / "bin/tintavo-cli").string()) + " colorize --method slow " +
                          Quote(dir("grey.png")) + " " + Quote(dir("marks.png")) + " " +
                          Quote(dir("out.png")) + " >/dev/null 2>" + Quote(dir("err.txt"));
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  TRun r;
  r.status = WEXITSTATUS(rc);
  const Bytes err = ReadBytes(dir("err.txt"));
  r.err.assign(err.begin(), err.end());
  // The folders are expected in search order, the program's own before lib/tintavo.
  ExpectError(r, "Cannot load the library libspsolver.so of the slow method: it is in none of " +
                     (root / "bin").string() + ", " + (root / "lib/tintavo").string() + "\n");
  EXPECT_FALSE(fs::exists(dir("out.png")));
}

// The counterpart of the cut copies: the same installation and command succeed when nothing is
// shortened, so the refusals above come from the cut.
TEST(SolverLibraries, AnIntactCopyBesideTheProgramLoads) {
  TScratch dir;
  Install(dir);
  const TGradientInputs in = GradientWithTwoStrokes(64, 48);
  WritePictureFile(dir("grey.png"), in.Grey, 90);
  WritePictureFile(dir("marks.png"), in.Marks, 90);
  const std::string cmd = Quote(dir("tintavo-cli")) + " colorize --method slow " +
                          Quote(dir("grey.png")) + " " + Quote(dir("marks.png")) + " " +
                          Quote(dir("out.png")) + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(ReadPictureFile(dir("out.png")).Width(), 64);
}

}  // namespace
