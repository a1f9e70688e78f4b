// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// libFuzzer target: the presets reader (colors.ini), with its 8-bit fallback and limits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/ColorPresets.h"

namespace {

// Checks the limits and the texts of a tree read; returns its node count.
std::size_t CheckNodes(const TPresetTree& nodes, int depth) {
  if (depth > kMaxPresetDepth) __builtin_trap();
  std::size_t count = nodes.size();
  for (const TPresetNode& n : nodes) {
    if (n.Text.size() > kMaxPresetLineLength || n.Text.find_first_of("\r\n") != std::string::npos)
      __builtin_trap();
    // Every text has a colour value, parsed or black, and opaque.
    if (PresetTextToColor(n.Text) >> 24 != 0xFF) __builtin_trap();
    count += CheckNodes(n.Children, depth + 1);
  }
  return count;
}

// Lines of a text as the reader splits them: CR LF, CR or LF; a final break ends the last.
std::size_t CountLines(std::string_view text) {
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++lines) {
    const std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) break;
    i = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  const bool open = !text.empty() && text.back() != '\n' && text.back() != '\r';
  return lines + (open ? 1 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TPresetReadResult r = ParseColorPresets(bytes);
  const std::size_t count = CheckNodes(r.Nodes, 1);
  if (count > kMaxPresetNodes) __builtin_trap();
  // A text read whole lost no line: the tree is what is written back over the file.
  if (r.Error.empty() && count != CountLines(PresetBytesToUtf8(bytes))) __builtin_trap();
  // What was read, whole or not, writes and reads back whole as the same tree.
  const std::string written = FormatColorPresets(r.Nodes);
  const TPresetReadResult again = ParseColorPresets(written);
  if (!again.Error.empty() || again.Recoded || again.Nodes != r.Nodes) __builtin_trap();
  if (FormatColorPresets(again.Nodes) != written) __builtin_trap();
  return 0;
}
