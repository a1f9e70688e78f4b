// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// colorize: reads the source and marks, runs a method, writes the result.
#include <unistd.h>

#include <cstdio>
#include <future>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "cli/Cli.h"
#include "cli/Colorize.h"
#include "cli/ColorizeFiles.h"
#include "cli/Signals.h"
#include "cli/StdStreams.h"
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

// The type an output is written as: its extension's, or for "-" the --format one.
const TFileType& OutputType(const TColorizeOptions& o, const std::string& out) {
  if (out == "-") return o.Format ? *o.Format : *FileTypeOf(".png");
  return *FileTypeOf(out);
}

}  // namespace

int ColorizeFile(const TColorizeOptions& o, const TColorizeFile& file, TCliRun run,
                 const std::function<void(const std::string&)>& say) {
  const bool project = file.Marks.empty();
  const std::string& out = file.Output;
  const bool toStdout = out == "-";
  const std::string outName = toStdout ? kStandardOutputName : out;
  // A folder that is not there or may not be written is found before the work, not after.
  if (!toStdout) {
    TSafeFileWriter probe(out);
  }

  const TInput sourceIn = InputOf(file.Source);
  const TInput marksIn = project ? TInput{} : InputOf(file.Marks);
  TBitmap32 source, marks;
  // A photo's result keeps what the photo says about itself (a project holds none: each
  // file of a batch writes none).
  TMetadata metadata;
  // A MARKS picture is decoded on a thread of its own while SOURCE is: each decoder runs on
  // one core. Errors still come in their order, SOURCE's first. Where the address space has
  // no room for that thread (or the system gives none), MARKS is decoded after SOURCE.
  std::future<TBitmap32> imported;
  if (!project) {
    auto read = [&] { return ReadMarksInput(marksIn); };
    try {
      imported =
          std::async(ThreadsThatFit(2) == 2 ? std::launch::async : std::launch::deferred, read);
    } catch (const std::system_error&) {
      imported = std::async(std::launch::deferred, read);
    }
  }
  if (project) {
    // The project reader takes any first bytes; a picture there is not one.
    if (sourceIn.Standard() && sourceIn.Type && !sourceIn.Type->Project)
      throw EUsage("standard input holds a picture, not a project: give - MARKS OUTPUT");
    ReadProjectInput(sourceIn, source, marks);
  } else {
    source = ReadPictureInput(sourceIn, false, o.StripMetadata ? nullptr : &metadata);
  }
  const std::string& sourceName = sourceIn.Name;
  if (source.Width() <= 0 || source.Height() <= 0)
    throw std::runtime_error("Cannot colorize " + sourceName + ": the picture has no pixels");
  try {
    if (!project) {
      marks.SetSize(source.Width(), source.Height());
      DrawImportedMarks(imported.get(), marks);
    } else if (marks.Width() != source.Width() || marks.Height() != source.Height()) {
      marks = MarksOfSize(marks, source.Width(), source.Height());  // as the editor does
    }
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(sourceName + ": " + MarksMemoryMessage(source));
  }

  TColorizeRequest request = o.Request;
  request.Source = &source;
  request.Marks = &marks;
  if (file.Claim) request.Threads = file.Claim(std::int64_t(source.PixelCount()));
  TBitmap32 result;
  run.Quiet = run.Quiet || o.Quiet;
  try {
    if (!ColorizeCli(request, result, run)) return 130;  // cancelled: nothing written
  } catch (const EFileError&) {
    throw;  // names its file
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(
        sourceName + ": " +
        OutOfMemoryText(source.Width(), source.Height(), request.Method, request.BlockSize));
  } catch (const std::exception& e) {
    throw std::runtime_error(sourceName + ": " + e.what());
  }
  if (toStdout)
    WriteStandardOutput(EncodePicture(OutputType(o, out), result, o.Quality, outName, &metadata));
  else
    WritePictureFile(out, result, o.Quality, &metadata);
  if (!o.Quiet) say(RenderedText(run.Ms) + ": " + outName);
  return 0;
}

int CmdColorize(const TArgs& args) {
  const TParsedArgs p = ParseArgs(args,
                                  {"--method", "--blend", "--relevance", "--block-size",
                                   "--weights", "--quality", "--output-dir", "--format"},
                                  {"--denoise", "--strip-metadata"});
  const std::string method = p.Value("--method") ? *p.Value("--method") : DefaultMethod();
  if (method != "fast" && method != "slow") throw EUsage("--method must be fast or slow");
  TColorizeOptions o;
  o.Request.Method = method == "fast" ? TColorizeMethod::Fast : TColorizeMethod::Slow;
  o.Request.Fast.BlendFactor = IntOption(p, "--blend", settings::BF.Default, 0, 9);
  o.Request.Fast.RelevanceFactor = IntOption(p, "--relevance", settings::RF.Default, 0, 9);
  o.Request.Fast.Denoise = p.Has("--denoise");
  o.Request.BlockSize = IntOption(p, "--block-size", settings::BlockSize.Default, 1, 1 << 30);
  const std::optional<TSlowWeights> weights =
      SlowWeightsOfName(p.Value("--weights") ? *p.Value("--weights")
                                             : std::string(SlowWeightsName(kDefaultSlowWeights)));
  if (!weights) throw EUsage("--weights must be paper or published");
  o.Request.Weights = *weights;
  o.Quality = IntOption(p, "--quality", settings::JPEGQuality.Default, 1, 100);
  o.Quiet = p.Has("--quiet");
  o.StripMetadata = p.Has("--strip-metadata");
  if (const std::string* f = p.Value("--format")) {
    const std::string ext = *f == "png"                   ? ".png"
                            : *f == "jpeg" || *f == "jpg" ? ".jpg"
                            : *f == "bmp"                 ? ".bmp"
                                                          : "";
    if (ext.empty()) throw EUsage("--format must be png, jpeg or bmp, not \"" + *f + "\"");
    o.Format = FileTypeOf(ext);
  }

  const auto& pos = p.positional;
  if (const std::string* dir = p.Value("--output-dir")) {
    if (pos.empty()) throw EUsage("colorize --output-dir DIR needs one or more projects");
    for (const std::string& project : pos)
      if (!IsProjectFile(project))
        throw EUsage("colorize --output-dir DIR takes .tnv projects, not " + project);
    return ColorizeBatch(o, pos, *dir);
  }

  if (pos.size() < 2 || pos.size() > 3)
    throw EUsage(pos.size() > 3 ? "colorize takes SOURCE [MARKS] OUTPUT; for several projects "
                                  "give --output-dir DIR"
                                : "colorize needs SOURCE [MARKS] OUTPUT");
  const std::string& out = pos.back();
  if (out != "-" && !IsPictureFile(out))
    throw EUsage("OUTPUT must end in " + ExtensionList(false) + " or be -: " + out);
  if (out != "-" && o.Format && FileTypeOf(out) != o.Format)
    throw EUsage("--format names the type of OUTPUT - and of --output-dir's files; " + out +
                 " goes by its extension");
  if (out == "-" && isatty(STDOUT_FILENO) == 1)
    throw EUsage("OUTPUT - writes the picture to standard output, which is a terminal here");
  int fromStdin = 0;
  for (std::size_t i = 0; i + 1 < pos.size(); ++i) fromStdin += pos[i] == "-";
  if (fromStdin > 1) throw EUsage("only one input may be - (standard input)");

  // Standard input given as the only input is a project; as one of two, a picture.
  const bool project = pos.size() == 2 && (pos[0] == "-" || IsProjectFile(pos[0]));
  if (IsProjectFile(pos[0]) && pos.size() != 2)
    throw EUsage("a .tnv SOURCE brings its own marks: give SOURCE OUTPUT");
  if (!project && pos.size() != 3) throw EUsage("a picture SOURCE needs a MARKS picture");

  TColorizeFile file{pos[0], project ? "" : pos[1], out, nullptr};
  return ColorizeFile(o, file, TCliRun{},
                      [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
}
