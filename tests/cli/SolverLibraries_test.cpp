// A damaged installation of the slow method's libraries: a copy cut short beside the program
// is refused with a clear error before the loader maps it (it died of SIGBUS in dlopen).
#include <gtest/gtest.h>

#include <cstdlib>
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
  const fs::path built = fs::path(TINTAVO_CLI_PATH).parent_path();
  fs::copy_file(TINTAVO_CLI_PATH, dir("tintavo-cli"));
  for (const char* lib : {"libtintavoapi.so", "libspsolver.so"})
    fs::copy_file(built / lib, dir(lib));
}

TEST(SolverLibraries, ACopyCutShortIsRefusedWithAClearError) {
  struct TCase {
    const char* library;
    double keep;  // share of the file left
    const char* why;
  };
  const std::vector<TCase> cases = {
      {"libspsolver.so", 0.0005, "the file ends inside its ELF header"},
      {"libspsolver.so", 0.5, "the file ends before its loadable segments do"},
      {"libtintavoapi.so", 0.75, "the file ends before its loadable segments do"},
      {"libtintavoapi.so", -1, "the file ends before its section headers"},
  };
  for (const TCase& c : cases) {
    TScratch dir;
    Install(dir);
    const TGradientInputs in = GradientWithTwoStrokes(64, 48);
    WritePictureFile(dir("grey.png"), in.Grey, 90);
    WritePictureFile(dir("marks.png"), in.Marks, 90);
    const std::string lib = dir(c.library);
    // keep < 0: one byte short, which cuts the section headers at the end of the file only.
    const auto size = fs::file_size(lib);
    fs::resize_file(lib, c.keep < 0 ? size - 1 : std::uintmax_t(double(size) * c.keep));
    const std::string cmd = Quote(dir("tintavo-cli")) + " colorize --method slow " +
                            Quote(dir("grey.png")) + " " + Quote(dir("marks.png")) + " " +
                            Quote(dir("out.png")) + " >/dev/null 2>" + Quote(dir("err.txt"));
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << c.library << " " << c.keep << ": ended by a signal";
    TRun r;
    r.status = WEXITSTATUS(rc);
    const Bytes err = ReadBytes(dir("err.txt"));
    r.err.assign(err.begin(), err.end());
    SCOPED_TRACE(std::string(c.library) + " cut to " + std::to_string(c.keep));
    ExpectError(r, "Cannot load the library " + std::string(c.library) +
                       " of the slow method: " + lib + ": " + c.why);
    EXPECT_FALSE(fs::exists(dir("out.png")));
  }
}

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
