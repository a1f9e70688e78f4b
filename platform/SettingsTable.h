// The program's settings as the settings file keeps them: each one's section, key and the
// value it has while the file says nothing. The options dialog, the editor's readers, the
// engine's and the command-line tool's defaults all take them from here, so that each
// value is written once.
#pragma once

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

// Every setting, in the order the options dialog writes them (a new file gets its keys in
// this order).
inline constexpr const TSetting* All[] = {&PaletteType,  &MaxUndoMem, &UseUndoCompression,
                                          &ConfirmClose, &MRUNo,      &JPEGQuality,
                                          &Method,       &UseFilter,  &BF,
                                          &RF,           &BlockSize};

}  // namespace settings

// A number or flag by the settings file's integer rule: the default when the key is
// missing or its text is not a number.
std::int32_t ReadSetting(const TIniFile& ini, const TSetting& setting);
// A text setting as stored, or its default when the key is missing.
std::string ReadSettingText(const TIniFile& ini, const TSetting& setting);
void WriteSetting(TIniText& ini, const TSetting& setting, std::string_view value);
void WriteSetting(TIniText& ini, const TSetting& setting, std::int32_t value);
