// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The program's settings as the settings file keeps them: each one's section, key and the
// value it has while the file says nothing. The options dialog, the editor's readers, the
// engine's and the command-line tool's defaults all take them from here, so that each
// value is written once.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

class TIniFile;
class TIniText;

struct TSetting {
  std::string_view Section;
  std::string_view Key;
  // Numbers and flags (1 on, 0 off); a text setting has DefaultText instead.
  std::int32_t Default = 0;
  std::string_view DefaultText = {};
  constexpr bool IsText() const { return !DefaultText.empty(); }
};

namespace settings {

inline constexpr TSetting PaletteType{"General", "PaletteType", 0, "hs"};  // "hs" or "rgb"
inline constexpr TSetting MaxUndoMem{"General", "MaxUndoMem", 64};         // megabytes
inline constexpr TSetting UseUndoCompression{"General", "UseUndoCompression", 1};
inline constexpr TSetting ConfirmClose{"File", "ConfirmClose", 1};
inline constexpr TSetting MRUNo{"File", "MRUNo", 4};
inline constexpr TSetting JPEGQuality{"File", "JPEGQuality", 90};
inline constexpr TSetting Method{"Colorization", "Method", 1};  // 0 fast, any other slow
inline constexpr TSetting UseFilter{"Colorization", "UseFilter", 0};
inline constexpr TSetting BF{"Colorization", "BF", 4};  // the fast method's blend factor
inline constexpr TSetting RF{"Colorization", "RF", 3};  // its relevance factor
inline constexpr TSetting BlockSize{"Colorization", "BlockSize", 85000};

// Settings of this program's own, beyond those the keys above were made for.
inline constexpr std::string_view OwnSection = "Tintavo";
// The slow method's formula of the neighbour weights: "published" or "paper".
inline constexpr TSetting SlowWeights{OwnSection, "SlowWeights", 0, "published"};

// Every setting, in the order the options dialog writes them (a new file gets its keys in
// this order).
inline constexpr const TSetting* All[] = {&PaletteType,  &MaxUndoMem, &UseUndoCompression,
                                          &ConfirmClose, &MRUNo,      &JPEGQuality,
                                          &Method,       &UseFilter,  &BF,
                                          &RF,           &BlockSize,  &SlowWeights};

// What the main window keeps of the last run, in a section of its own that no other
// reader looks at: the window's place and size (its normal geometry, also while maximised),
// whether it was maximised, the brush and the two colours (0xRRGGBB, always opaque).
inline constexpr std::string_view SessionSection = "Session";
// Left and Top have no default: without them the window system places the window.
inline constexpr std::int32_t NoPlace = INT32_MIN;
inline constexpr TSetting WindowLeft{SessionSection, "WindowLeft", NoPlace};
inline constexpr TSetting WindowTop{SessionSection, "WindowTop", NoPlace};
inline constexpr TSetting WindowWidth{SessionSection, "WindowWidth", 960};
inline constexpr TSetting WindowHeight{SessionSection, "WindowHeight", 660};
inline constexpr TSetting WindowMaximized{SessionSection, "WindowMaximized", 0};
inline constexpr TSetting BrushSize{SessionSection, "BrushSize", 2};
inline constexpr TSetting BrushShape{SessionSection, "BrushShape", 0};  // 0 circle, 1 square
inline constexpr TSetting ForegroundColor{SessionSection, "ForegroundColor", 0x000000};
inline constexpr TSetting BackgroundColor{SessionSection, "BackgroundColor", 0xFFFFFF};

inline constexpr const TSetting* Session[] = {&WindowLeft,   &WindowTop,       &WindowWidth,
                                              &WindowHeight, &WindowMaximized, &BrushSize,
                                              &BrushShape,   &ForegroundColor, &BackgroundColor};

}  // namespace settings

// A number or flag by the settings file's integer rule: the default when the key is
// missing or its text is not a number.
std::int32_t ReadSetting(const TIniFile& ini, const TSetting& setting);
// A text setting as stored, or its default when the key is missing.
std::string ReadSettingText(const TIniFile& ini, const TSetting& setting);
void WriteSetting(TIniText& ini, const TSetting& setting, std::string_view value);
void WriteSetting(TIniText& ini, const TSetting& setting, std::int32_t value);
