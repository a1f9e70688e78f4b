// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The desktop's recently-used list: our entry added or brought up to date while every other
// program's bytes stay, lists we cannot read left alone, two writers keeping both entries.
#include "platform/RecentlyUsed.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks how a use of a file is recorded in the desktop's XML list, first as text and then on
// disk. RecordRecentUse takes the old list and a TRecentUse and returns the new text, or nothing
// when it refuses the input; AddRecentUse does the same for a file by path. The text tests look
// for fragments in the result and compare the untouched bytes, with kOther as the list of another
// program. The RecentlyUsedFile fixture gives its tests a private path for creation, refusal and
// concurrent writers. Use fills in the fixed fields, so that tests vary only the address and the
// time.
TRecentUse Use(const std::string& uri, std::int64_t time = 1798771200) {
  return {uri, "image/png", "Tintavo", "tintavo %u", time};
}

// Another program's list as the desktop's own writer leaves it.
const std::string kOther =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n"
    "  <!-- kept -->\n"
    "  <bookmark href=\"file:///home/u/notes.txt\" added=\"2026-01-01T10:00:00.123456Z\" "
    "modified=\"2026-01-01T10:00:00.123456Z\" visited=\"2026-01-01T10:00:00.123456Z\">\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"text/plain\"/>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"Text Editor\" exec=\"&apos;edit %u&apos;\" "
    "modified=\"2026-01-01T10:00:00.123456Z\" count=\"3\"/>\n"
    "        </bookmark:applications>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n"
    "</xbel>\n";

// Moves on by one character after a match, so overlapping matches count too. Callers search for
// "<bookmark " with its trailing space, which leaves out tags such as "<bookmark:application".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace

// The address is not in kOther, so this takes the path that inserts a whole new entry.
TEST(RecentlyUsed, NewEntryKeepsEveryOtherByte) {
  const auto out = RecordRecentUse(kOther, Use("file:///p/a%20b.png"));
  ASSERT_TRUE(out);
  // Our entry goes in just before the end of the list; the rest is the same text.
  const std::size_t end = kOther.rfind("</xbel>");
  // The insertion point is the start of the closing root tag, so the text before it must match
  // byte for byte.
  EXPECT_EQ(out->substr(0, end), kOther.substr(0, end));
  // Eight characters are "</xbel>" and its newline.
  EXPECT_EQ(out->substr(out->size() - 8), "</xbel>\n");
  // As nothing else changed, the growth in size is exactly the length of the inserted entry.
  const std::string added = out->substr(end, out->size() - kOther.size());
  // The address is written as given, with %20 not decoded. Only the date is compared here;
  // TimeInUtc covers the time of day.
  EXPECT_NE(added.find("<bookmark href=\"file:///p/a%20b.png\" added=\"2027-01-01T"),
            std::string::npos)
      << added;
  EXPECT_NE(added.find("<mime:mime-type type=\"image/png\"/>"), std::string::npos);
  // The command is stored inside apostrophes, which are escaped as &apos; within the attribute.
  EXPECT_NE(added.find("<bookmark:application name=\"Tintavo\" exec=\"&apos;tintavo "
                       "%u&apos;\" modified=\"2027-01-01T"),
            std::string::npos);
  EXPECT_NE(added.find("count=\"1\"/>"), std::string::npos);
  // The result reads back and a second use of the same file adds no second entry.
  const auto again = RecordRecentUse(*out, Use("file:///p/a%20b.png", 1798771200 + 60));
  ASSERT_TRUE(again);
  EXPECT_EQ(Count(*again, "href=\"file:///p/a%20b.png\""), 1);
  // The second use raises the count of our application record from 1 to 2.
  EXPECT_NE(again->find("count=\"2\"/>"), std::string::npos);
  // Two entries in all: the other program's and ours.
  EXPECT_EQ(Count(*again, "<bookmark "), 2);
}

TEST(RecentlyUsed, AFileAnotherProgramListedGainsOurApplication) {
  const auto out = RecordRecentUse(kOther, Use("file:///home/u/notes.txt"));
  ASSERT_TRUE(out);
  // The address is already listed, so our application joins the existing entry and no new one is
  // made.
  EXPECT_EQ(Count(*out, "<bookmark "), 1);
  // Its times follow this use, its first addition stays; the other program's record stays.
  EXPECT_NE(out->find("added=\"2026-01-01T10:00:00.123456Z\" modified=\"2027-01-01T"),
            std::string::npos)
      << *out;
  EXPECT_NE(out->find("name=\"Text Editor\" exec=\"&apos;edit %u&apos;\" "
                      "modified=\"2026-01-01T10:00:00.123456Z\" count=\"3\"/>"),
            std::string::npos);
  EXPECT_NE(out->find("<bookmark:application name=\"Tintavo\""), std::string::npos);
  // Our record is added after those already there.
  EXPECT_LT(out->find("name=\"Text Editor\""), out->find("name=\"Tintavo\""));
  EXPECT_NE(out->find("<!-- kept -->"), std::string::npos);
}

TEST(RecentlyUsed, ShapesOfTheListThatAreStillUnderstood) {
  struct TCase {
    const char* name;
    std::string in;
    // Fragments that must appear in the result; their order is not checked.
    std::vector<std::string> expected;
  };
  // Starts with a space so that it can be put straight after a tag name or another attribute.
  const std::string ns =
      " xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\""
      " xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"";
  // An existing record of ours is edited in place: count 41 becomes 42, exec stays "x" although
  // Use gives another command, and the missing modified attribute is added. Self-closing elements
  // are opened up so that they can hold children. Entities and CDATA in other entries come back as
  // they were written, not decoded and encoded again.
  const std::vector<TCase> cases = {
      {"missing or empty", "", {"<?xml version=\"1.0\"", "<bookmark href=\"file:///x.png\""}},
      {"blank", " \n", {"<xbel version=\"1.0\"", "</xbel>\n"}},
      {"an empty root element",
       "<xbel version=\"1.0\"" + ns + "/>",
       {"<xbel version=\"1.0\"" + ns + ">", "<bookmark href=\"file:///x.png\"", "</xbel>"}},
      // Other prefixes for the same namespaces are used, not ours.
      {"other prefixes",
       "<xbel xmlns:b=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
       "xmlns:m=\"http://www.freedesktop.org/standards/shared-mime-info\">\n</xbel>",
       {"<m:mime-type type=\"image/png\"/>", "<b:application name=\"Tintavo\""}},
      // Without declarations on the root, our metadata declares its own.
      {"no declarations",
       "<xbel version=\"1.0\"></xbel>",
       {"<metadata owner=\"http://freedesktop.org\" xmlns:bookmark=", "<bookmark:applications>"}},
      {"our own count raised",
       "<xbel" + ns +
           "><bookmark href=\"file:///x.png\"><info><metadata owner=\"http://freedesktop.org\">"
           "<bookmark:applications><bookmark:application name=\"Tintavo\" exec=\"x\" "
           "count=\"41\"/></bookmark:applications></metadata></info></bookmark></xbel>",
       {"exec=\"x\" count=\"42\" modified=\"2027-", "visited=\"2027-"}},
      {"an entry without information",
       "<xbel" + ns + "><bookmark href=\"file:///x.png\"><title>T</title></bookmark></xbel>",
       {"<title>T</title>\n    <info>", "added=\"2027-"}},
      {"an empty entry",
       "<xbel" + ns + "><bookmark href=\"file:///x.png\"/></xbel>",
       {"<bookmark href=\"file:///x.png\" added=", "</bookmark></xbel>"}},
      {"entities, CDATA and comments",
       "<?xml version=\"1.0\"?><!-- c --><xbel" + ns +
           "><bookmark href=\"file:///a&amp;b\"><title><![CDATA[<x>]]> &#x44;&#65;</title>"
           "</bookmark></xbel>",
       {"<![CDATA[<x>]]> &#x44;&#65;", "<bookmark href=\"file:///x.png\""}},
  };
  for (const TCase& c : cases) {
    const auto out = RecordRecentUse(c.in, Use("file:///x.png"));
    ASSERT_TRUE(out) << c.name;
    for (const std::string& e : c.expected)
      EXPECT_NE(out->find(e), std::string::npos) << c.name << ": " << e << "\n" << *out;
    // Holds for both paths: one entry whether it was inserted or was there before.
    EXPECT_EQ(Count(*out, "href=\"file:///x.png\""), 1) << c.name;
    // What we write we read again.
    EXPECT_TRUE(RecordRecentUse(*out, Use("file:///x.png"))) << c.name;
  }
}

TEST(RecentlyUsed, DamagedOrForeignListsAreLeftAlone) {
  // Refusal is for the whole list: one fault anywhere gives no result, since writing back a
  // misread list could lose other programs' entries. The binary case passes its length because its
  // first byte is zero, where a plain C string would end. The oversized case is well formed and
  // exceeds the limit by the 13 characters of its two tags.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"cut short", kOther.substr(0, kOther.size() / 2)},
      {"mismatched end tag", "<xbel><bookmark href=\"a\"></info></xbel>"},
      {"another root", "<html></html>"},
      {"two roots", "<xbel></xbel><xbel></xbel>"},
      {"text outside the root", "<xbel></xbel>junk"},
      {"unknown entity", "<xbel><bookmark href=\"&nbsp;\"/></xbel>"},
      {"bare ampersand", "<xbel>a & b</xbel>"},
      {"document type", "<!DOCTYPE xbel [<!ENTITY e \"x\">]><xbel>&e;</xbel>"},
      {"duplicate attribute", "<xbel a=\"1\" a=\"2\"></xbel>"},
      {"unquoted attribute", "<xbel version=1.0></xbel>"},
      {"'<' in a value", "<xbel a=\"<\"></xbel>"},
      {"unclosed comment", "<xbel><!-- </xbel>"},
      {"character zero", "<xbel>&#0;</xbel>"},
      {"binary", std::string("\x00\xff<x", 4)},
      {"too deep", std::string(100 * 6, ' ')
                       .replace(0, 0,
                                [] {
                                  // Builds well-formed XML with 100 elements nested inside the
                                  // root, so the depth alone is the reason to refuse it.
                                  std::string s = "<xbel>";
                                  for (int i = 0; i < 100; ++i) s += "<a>";
                                  for (int i = 0; i < 100; ++i) s += "</a>";
                                  return s + "</xbel>";
                                }())},
      {"oversized", "<xbel>" + std::string(kMaxRecentlyUsedSize, ' ') + "</xbel>"},
  };
  for (const auto& [name, text] : cases)
    EXPECT_FALSE(RecordRecentUse(text, Use("file:///x"))) << name;
}

// The folder name holds the process id and the test name, so tests running in parallel do not
// share a list.
class RecentlyUsedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tintavo_xbel_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left. The folder is not made
    // again here, so a test starts with neither the list nor its parent folders.
    std::filesystem::remove_all(dir_);
    path_ = (dir_ / "share" / "recently-used.xbel").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Replaces the list directly, without going through AddRecentUse. Binary mode keeps the bytes
  // exact, and the temporary stream is closed before the function returns.
  void Put(const std::string& text) {
    std::filesystem::create_directories(dir_ / "share");
    std::ofstream(path_, std::ios::binary) << text;
  }
  // A missing file reads as an empty string, so callers compare content or counts rather than rely
  // on an error.
  std::string Get() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(RecentlyUsedFile, WrittenBesideOtherEntriesAndMadeWhenMissing) {
  // Neither the share folder nor the one above it exists yet, so the call has to make them as well
  // as the file.
  EXPECT_TRUE(AddRecentUse(path_, Use("file:///one.png")));
  EXPECT_EQ(Count(Get(), "<bookmark "), 1);
  // What the user worked on is the user's to read alone.
  EXPECT_EQ(std::filesystem::status(path_).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Overwrites the list just made, so the count of 2 below is the other program's entry and
  // two.png; one.png is gone.
  Put(kOther);
  EXPECT_TRUE(AddRecentUse(path_, Use("file:///two.png")));
  const std::string text = Get();
  EXPECT_EQ(text.substr(0, kOther.rfind("</xbel>")), kOther.substr(0, kOther.rfind("</xbel>")));
  EXPECT_EQ(Count(text, "<bookmark "), 2);
}

TEST_F(RecentlyUsedFile, ADamagedListIsNeverRewritten) {
  // The first 300 characters end before the root element is closed, so the text cannot be parsed
  // as a whole.
  const std::string damaged = kOther.substr(0, 300);
  Put(damaged);
  EXPECT_FALSE(AddRecentUse(path_, Use("file:///one.png")));
  // Equal bytes show that a refusal leaves the file as it was, not emptied or partly written.
  EXPECT_EQ(Get(), damaged);
  // An oversized list is not even read.
  Put(std::string(kMaxRecentlyUsedSize + 1, ' '));
  EXPECT_FALSE(AddRecentUse(path_, Use("file:///one.png")));
  // One byte over the limit is enough to be refused, and the unchanged size shows that nothing was
  // written.
  EXPECT_EQ(Get().size(), kMaxRecentlyUsedSize + 1);
}

// Adding an entry means reading the list, changing it and writing it back. If two writers
// overlapped in that sequence, the later write would drop the entry of the earlier one.
TEST_F(RecentlyUsedFile, WritersAtOnceKeepEachOthersEntries) {
  Put(kOther);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([this, t] {
      // The addresses differ by thread and step, so no two calls update the same entry. The
      // results are not checked here; a failed call shows up as a lower count.
      for (int i = 0; i < 10; ++i)
        AddRecentUse(path_, Use("file:///w" + std::to_string(t) + "_" + std::to_string(i)));
    });
  // All writers must have ended before the list is read and before the fixture removes the folder.
  for (auto& w : writers) w.join();
  // Four threads with 10 entries each, plus the one already in kOther, make 41.
  EXPECT_EQ(Count(Get(), "<bookmark "), 41);
}

TEST(RecentlyUsed, TimeInUtc) {
  EXPECT_EQ(RecentlyUsedTime(0), "1970-01-01T00:00:00Z");
  // 1798771200 is 20819 days of 86400 seconds and 9600 seconds more, which is 2 hours and 40
  // minutes. The result must not depend on the local time zone.
  EXPECT_EQ(RecentlyUsedTime(1798771200), "2027-01-01T02:40:00Z");
}
