// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/SettingsTable.h"

#include "platform/IniFile.h"

std::int32_t ReadSetting(const TIniFile& ini, const TSetting& setting) {
  return ini.ReadInteger(setting.Section, setting.Key, setting.Default);
}

// Meant for text settings: a number's DefaultText is empty, so a missing MRUNo would give "" and
// not "4".
std::string ReadSettingText(const TIniFile& ini, const TSetting& setting) {
  return ini.ReadString(setting.Section, setting.Key, setting.DefaultText);
}

// Passes on a value equal to the default too.
void WriteSetting(TIniText& ini, const TSetting& setting, std::string_view value) {
  ini.SetValue(setting.Section, setting.Key, value);
}

void WriteSetting(TIniText& ini, const TSetting& setting, std::int32_t value) {
  // Decimal, also for colours: 0xFFFFFF becomes "16777215".
  ini.SetValue(setting.Section, setting.Key, std::to_string(value));
}
