// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/Recovery.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/FileFormats.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, deleted with all its content at the end. Declare it before sessions and
// writers, so that it is destroyed after them and their destructors still find their folders.
struct TTempRoot {
  std::string Path;
  TTempRoot() {
    std::string t = (fs::temp_directory_path() / "recovery-test-XXXXXX").string();
    Path = ::mkdtemp(t.data());
  }
  ~TTempRoot() { fs::remove_all(Path); }
};

// The same arguments give the same pixels, so tests call this again for the expected bitmap
// instead of keeping one. With seed 99 pixel (0, 0) is set, as 99 % 11 is 0, and becomes
// 0xFF000063.
TBitmap32 Strokes(int w, int h, unsigned seed) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x * 7 + y * 3 + seed) % 11 == 0) b.SetPixel(x, y, 0xFF000000u | (x * 131 + y + seed));
  return b;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The one leftover set under root, its entries read.
std::vector<TRecoveryDoc> ReadBack(const std::string& root) {
  std::vector<TRecoveryDoc> out;
  auto sets = ClaimLeftoverSets(root);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so fit
  // only void functions.
  EXPECT_EQ(sets.size(), 1u);
  for (auto& set : sets)
    for (const std::string& e : set->Entries()) out.push_back(ReadRecoveryEntry(e));
  return out;
}

TRecoveryDoc Untitled(const TBitmap32& marks) {
  TRecoveryDoc d;
  d.DocName = d.FileName = "Result3";
  d.PictureEmbedded = true;
  d.Marks = marks;
  d.Picture = Strokes(40, 30, 99);
  d.PictureVersion = 1;
  return d;
}

TEST(Recovery, RoundTripOfAnUntitledAndAFileDocument) {
  TTempRoot root;
  // A raw line break would split a line of the manifest, and the literal %0A would come back as a
  // line break if the percent sign itself were not escaped.
  const std::string picturePath = root.Path + "/photo\nnew%0A.bmp";  // escapes in the name
  WritePictureFile(picturePath, Strokes(40, 30, 5), 90);
  TRecoveryDoc fileDoc;
  fileDoc.DocName = "photo.bmp";
  fileDoc.FileName = picturePath;
  fileDoc.MarksUnsaved = false;
  fileDoc.Marks = Strokes(40, 30, 1);
  // Written by a child that dies without its destructors, as a killed editor does.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* session = new TRecoverySession(root.Path + "/deep/er");
    session->Write(1, Untitled(Strokes(40, 30, 2)));
    session->Write(2, fileDoc);
    // A later copy replaces the marks; the picture, unchanged, is not carried again.
    TRecoveryDoc later = Untitled(Strokes(50, 20, 3));
    // Allowed only because entry 1 already holds picture version 1; the budget test shows the
    // refusal for an entry that holds none.
    later.Picture = TBitmap32();
    session->Write(1, later);
    // The process's own set is not offered while it lives.
    const bool offered = !ClaimLeftoverSets(root.Path + "/deep/er").empty();
    ::kill(::getpid(), offered ? SIGTERM : SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  // The signal carries the child's finding: SIGKILL when its own set was not offered, SIGTERM when
  // it was. A failed EXPECT in the child would stay in the child's memory.
  ASSERT_EQ(WTERMSIG(status), SIGKILL);
  const auto docs = ReadBack(root.Path + "/deep/er");
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0].DocName, "Result3");
  EXPECT_TRUE(docs[0].PictureEmbedded);
  EXPECT_TRUE(docs[0].Marks.SamePixels(Strokes(50, 20, 3)));
  // The marks come from the second write and the picture from the first, so the later write must
  // have left the stored picture in place.
  EXPECT_TRUE(docs[0].Picture.SamePixels(Strokes(40, 30, 99)));
  EXPECT_EQ(docs[1].FileName, picturePath);
  EXPECT_FALSE(docs[1].PictureEmbedded);
  EXPECT_FALSE(docs[1].MarksUnsaved);
  EXPECT_TRUE(docs[1].Marks.SamePixels(fileDoc.Marks));
  EXPECT_TRUE(docs[1].Picture.SamePixels(Strokes(40, 30, 5)));
}

TEST(Recovery, ANormalEndAndRemovalLeaveNothing) {
  TTempRoot root;
  {
    TRecoverySession session(root.Path);
    session.Write(1, Untitled(Strokes(8, 8, 1)));
    session.Write(2, Untitled(Strokes(8, 8, 2)));
    session.Remove(1);
    EXPECT_FALSE(fs::exists(session.Folder() + "/1.entry"));
    EXPECT_FALSE(fs::exists(session.Folder() + "/1.marks"));
    EXPECT_FALSE(fs::exists(session.Folder() + "/1.picture"));
    EXPECT_TRUE(fs::exists(session.Folder() + "/2.entry"));
  }
  EXPECT_TRUE(fs::is_empty(root.Path));
  {
    TRecoveryWriter writer(root.Path);
    writer.Submit(1, std::make_shared<TRecoveryDoc>(Untitled(Strokes(8, 8, 1))));
    // What Submit and Remove did is looked at only after WaitIdle; checked earlier, the count and
    // the held picture could still be the old ones.
    writer.WaitIdle();
    EXPECT_EQ(writer.WritesDone(), 1);
    EXPECT_TRUE(writer.HoldsPicture(1, 1));
    EXPECT_FALSE(writer.HoldsPicture(1, 2));
    writer.Remove(1);
    writer.WaitIdle();
    EXPECT_FALSE(writer.HoldsPicture(1, 1));
    // Removing the last entry keeps the folder; it goes when the writer is destroyed.
    EXPECT_TRUE(fs::exists(writer.Folder()));
  }
  EXPECT_TRUE(fs::is_empty(root.Path));
}

TEST(Recovery, ACopyOverTheBudgetIsSkippedAndThePreviousOneStays) {
  TTempRoot root;
  TRecoverySession session(root.Path, 4096);
  session.Write(1, Untitled(Strokes(8, 8, 1)));
  const std::string before = ReadAll(session.Folder() + "/1.marks");
  // Noise does not deflate: far beyond 4 KB.
  TRecoveryDoc big = Untitled(TBitmap32(64, 64));
  // The unsigned product wraps, and the odd multiplier makes all 4096 values differ: 4096 × 4 =
  // 16384 bytes of marks against a budget of 4096.
  for (int i = 0; i < 64 * 64; ++i) big.Marks.Bits()[i] = TColor32(i * 2654435761u);
  EXPECT_THROW(session.Write(1, big), ERecoveryBudget);
  EXPECT_EQ(ReadAll(session.Folder() + "/1.marks"), before);
  // An embedded picture the entry does not hold yet must come with the copy.
  TRecoveryDoc bare = Untitled(Strokes(8, 8, 1));
  bare.Picture = TBitmap32();
  bare.PictureVersion = 7;
  EXPECT_THROW(session.Write(2, bare), EFileError);
}

TEST(Recovery, DamagedEntriesGiveAClearMessage) {
  TTempRoot root;
  std::string folder;
  {
    TRecoverySession session(root.Path);
    session.Write(1, Untitled(Strokes(30, 20, 1)));
    folder = session.Folder();
    // The copy is taken while the session lives, since its destructor deletes the folder. It lies
    // under root as well, yet each claim below expects one set, so "saved" must not count as one.
    fs::copy(folder, root.Path + "/saved");
  }
  const std::string marks = ReadAll(root.Path + "/saved/1.marks");
  const std::string manifest = ReadAll(root.Path + "/saved/1.entry");
  std::string flipped = marks;
  flipped[flipped.size() / 2] ^= 0x55;
  std::string huge = marks;  // claims 2^40 bytes
  // In a little-endian length that begins at byte 8, byte 13 is five bytes up, so a 1 there adds
  // 2^(8 × 5) = 2^40.
  huge[13] = 1;
  std::string crc = marks;
  crc[16] ^= 1;
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"empty marks", "1.marks", "", "cut short"},
      {"truncated marks", "1.marks", marks.substr(0, marks.size() - 9), "cut short"},
      {"a flipped byte", "1.marks", flipped, "damaged"},
      {"a bad CRC", "1.marks", crc, "damaged (CRC)"},
      {"a length bomb", "1.marks", huge, "impossible"},
      {"a foreign file", "1.marks", "GIF89a and more bytes after it....", "not a recovery copy"},
      {"trailing bytes", "1.marks", marks + "x", "damaged"},
      {"no manifest line", "1.entry", "DocName=x\n", "not a recovery manifest"},
      {"an unended manifest", "1.entry", manifest.substr(0, manifest.size() - 1), "cut short"},
      {"no picture key", "1.entry", "Tintavo recovery 1\nDocName=a\nFileName=a\n", "incomplete"},
      {"a bad escape", "1.entry", "Tintavo recovery 1\nDocName=%zz\n", "bad escape"},
      {"a long manifest", "1.entry", std::string(70000, 'x'), "too long"},
      {"a missing picture file", "1.entry",
       "Tintavo recovery 1\nDocName=a.png\nFileName=/nonexistent/a.png\nPicture=file\n",
       "/nonexistent/a.png"},
  };
  for (const Case& c : cases) {
    // Each case starts from the intact copy under the session's old folder name, so damage from
    // the case before cannot mix in.
    fs::remove_all(folder);
    fs::copy(root.Path + "/saved", folder);
    WriteAll(folder + "/" + c.file, c.bytes);
    auto sets = ClaimLeftoverSets(root.Path);
    ASSERT_EQ(sets.size(), 1u) << c.what;
    const auto entries = sets[0]->Entries();
    ASSERT_EQ(entries.size(), 1u) << c.what;
    try {
      ReadRecoveryEntry(entries[0]);
      ADD_FAILURE() << c.what << ": read";
    } catch (const EFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
  // A set's other files (a folder without a lock, stray names) are passed over or ignored.
  fs::create_directory(root.Path + "/session-nolock");
  // The last case's folder is claimed a second time here, so dropping a set without Discard must
  // leave it on disk and free to claim.
  auto sets = ClaimLeftoverSets(root.Path);
  ASSERT_EQ(sets.size(), 1u);
  sets[0]->Discard();
  EXPECT_FALSE(fs::exists(folder));
}

TEST(Recovery, ASetOfAProcessThatIsStillRunningIsLeftAlone) {
  TTempRoot root;
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    {
      // The inner block runs the session's destructor, which _exit would skip. _exit in turn keeps
      // root's destructor from deleting the parent's folder.
      TRecoverySession session(root.Path);
      session.Write(1, Untitled(Strokes(8, 8, 1)));
      char c = 1;
      (void)!::write(ready[1], &c, 1);
      (void)!::read(done[0], &c, 1);
    }
    ::_exit(0);
  }
  char c;
  // Waits until the child's entry is written; looking earlier could find no set at all and pass
  // for nothing.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_TRUE(ClaimLeftoverSets(root.Path).empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(root.Path), fs::directory_iterator()), 1);
  (void)!::write(done[1], &c, 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  // This holds only after waitpid, when the child's session has removed its folder.
  EXPECT_TRUE(fs::is_empty(root.Path));
}

}  // namespace
