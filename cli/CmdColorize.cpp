// colorize: reads the source and marks, runs a method, writes the result.
#include "cli/Cli.h"
#include "cli/Colorize.h"
#include "formats/FileFormats.h"
#include "formats/ImportMarks.h"
#include "platform/SettingsTable.h"

int CmdColorize(const TArgs& args) {
  const TParsedArgs p = ParseArgs(
      args, {"--method", "--blend", "--relevance", "--block-size", "--quality"}, {"--denoise"});
  const std::string method = p.Value("--method") ? *p.Value("--method") : "slow";
  if (method != "fast" && method != "slow") throw EUsage("--method must be fast or slow");
  TFastParams fast;
  fast.BlendFactor = IntOption(p, "--blend", settings::BF.Default, 0, 9);
  fast.RelevanceFactor = IntOption(p, "--relevance", settings::RF.Default, 0, 9);
  fast.Denoise = p.Has("--denoise");
  const int blockSize = IntOption(p, "--block-size", settings::BlockSize.Default, 1, 1 << 30);
  const int quality = IntOption(p, "--quality", settings::JPEGQuality.Default, 1, 100);

  const auto& pos = p.positional;
  if (pos.size() < 2 || pos.size() > 3) throw EUsage("colorize needs SOURCE [MARKS] OUTPUT");
  const std::string& out = pos.back();
  if (!IsPictureFile(out)) throw EUsage("OUTPUT must end in " + ExtensionList(false));

  TBitmap32 source, marks;
  if (IsProjectFile(pos[0])) {
    if (pos.size() != 2) throw EUsage("a .tnv SOURCE brings its own marks: give SOURCE OUTPUT");
    ReadProjectFile(pos[0], source, marks);
  } else {
    if (pos.size() != 3) throw EUsage("a picture SOURCE needs a MARKS picture");
    source = ReadPictureFile(pos[0]);
    marks.SetSize(source.Width(), source.Height());
    ImportMarksFile(pos[1], marks);
  }

  TBitmap32 result;
  if (method == "fast") {
    result = ColorizeFastCli(source, marks, fast);
  } else if (!ColorizeSlowCli(source, marks, blockSize, result)) {
    return 130;  // cancelled: nothing written
  }
  WritePictureFile(out, result, quality);
  return 0;
}
