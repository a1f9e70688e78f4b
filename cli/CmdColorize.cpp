// colorize: reads the source and marks, runs a method, writes the result.
#include <future>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "cli/Cli.h"
#include "cli/Colorize.h"
#include "engine/SlowWeights.h"
#include "formats/FileFormats.h"
#include "formats/ImportMarks.h"
#include "platform/Cores.h"
#include "platform/SettingsTable.h"

namespace {

// "Not enough memory for the marks of a picture of W x H pixels"; running out while
// colorizing is the request's own message.
std::string MarksMemoryMessage(const TBitmap32& picture) {
  return "Not enough memory for the marks of a picture of " + std::to_string(picture.Width()) +
         " x " + std::to_string(picture.Height()) + " pixels";
}

}  // namespace

int CmdColorize(const TArgs& args) {
  const TParsedArgs p = ParseArgs(
      args, {"--method", "--blend", "--relevance", "--block-size", "--weights", "--quality"},
      {"--denoise", "--strip-metadata"});
  const std::string method = p.Value("--method") ? *p.Value("--method") : DefaultMethod();
  if (method != "fast" && method != "slow") throw EUsage("--method must be fast or slow");
  TFastParams fast;
  fast.BlendFactor = IntOption(p, "--blend", settings::BF.Default, 0, 9);
  fast.RelevanceFactor = IntOption(p, "--relevance", settings::RF.Default, 0, 9);
  fast.Denoise = p.Has("--denoise");
  const int blockSize = IntOption(p, "--block-size", settings::BlockSize.Default, 1, 1 << 30);
  const int quality = IntOption(p, "--quality", settings::JPEGQuality.Default, 1, 100);
  const std::optional<TSlowWeights> weights =
      SlowWeightsOfName(p.Value("--weights") ? *p.Value("--weights")
                                             : std::string(SlowWeightsName(kDefaultSlowWeights)));
  if (!weights) throw EUsage("--weights must be paper or published");

  const auto& pos = p.positional;
  if (pos.size() < 2 || pos.size() > 3) throw EUsage("colorize needs SOURCE [MARKS] OUTPUT");
  const std::string& out = pos.back();
  if (!IsPictureFile(out)) throw EUsage("OUTPUT must end in " + ExtensionList(false));

  const bool project = IsProjectFile(pos[0]);
  if (project && pos.size() != 2)
    throw EUsage("a .tnv SOURCE brings its own marks: give SOURCE OUTPUT");
  if (!project && pos.size() != 3) throw EUsage("a picture SOURCE needs a MARKS picture");
  // A folder that is not there or may not be written is found before the work, not after.
  { TSafeFileWriter probe(out); }

  TBitmap32 source, marks;
  // A photo's result keeps what the photo says about itself (a project holds none).
  TMetadata metadata;
  // A MARKS picture is decoded on a thread of its own while SOURCE is: each decoder runs on
  // one core. Errors still come in their order, SOURCE's first. Where the address space has
  // no room for that thread (or the system gives none), MARKS is decoded after SOURCE.
  std::future<TBitmap32> imported;
  if (!project) {
    auto read = [&] { return ReadImportedMarks(pos[1]); };
    try {
      imported =
          std::async(ThreadsThatFit(2) == 2 ? std::launch::async : std::launch::deferred, read);
    } catch (const std::system_error&) {
      imported = std::async(std::launch::deferred, read);
    }
  }
  if (project) {
    ReadProjectFile(pos[0], source, marks);
  } else {
    source = ReadPictureFile(pos[0], p.Has("--strip-metadata") ? nullptr : &metadata);
  }
  if (source.Width() <= 0 || source.Height() <= 0)
    throw std::runtime_error("Cannot colorize " + pos[0] + ": the picture has no pixels");
  try {
    if (!project) {
      marks.SetSize(source.Width(), source.Height());
      DrawImportedMarks(imported.get(), marks);
    } else if (marks.Width() != source.Width() || marks.Height() != source.Height()) {
      marks = MarksOfSize(marks, source.Width(), source.Height());  // as the editor does
    }
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(MarksMemoryMessage(source));
  }

  TColorizeRequest request;
  request.Method = method == "fast" ? TColorizeMethod::Fast : TColorizeMethod::Slow;
  request.Source = &source;
  request.Marks = &marks;
  request.Fast = fast;
  request.BlockSize = blockSize;
  request.Weights = *weights;
  TBitmap32 result;
  if (!ColorizeCli(request, result)) return 130;  // cancelled: nothing written
  WritePictureFile(out, result, quality, &metadata);
  return 0;
}
