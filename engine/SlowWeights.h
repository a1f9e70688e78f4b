// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The slow method's two formulas of the neighbour weights, and their names in the settings
// file and on the command line.
#pragma once

#include <optional>
#include <string_view>

// Paper: exp(-d² / 2σ²), σ² the 3 × 3 window's luminance variance, as "Colorization using
// Optimization" writes it. Published: the same window's variance scaled by 0.6 in place of
// 2σ², floored so that the most similar neighbour keeps a weight of 0.01, as the authors'
// published results were made (the better colours in the study of scripts/weights-study.sh).
enum class TSlowWeights { Paper, Published };
// What a run uses when nobody chose (settings::SlowWeights names the same).
inline constexpr TSlowWeights kDefaultSlowWeights = TSlowWeights::Published;

inline constexpr std::string_view SlowWeightsName(TSlowWeights weights) {
  return weights == TSlowWeights::Published ? "published" : "paper";
}

// The formula of a name; none for any other text.
inline constexpr std::optional<TSlowWeights> SlowWeightsOfName(std::string_view name) {
  if (name == "paper") return TSlowWeights::Paper;
  if (name == "published") return TSlowWeights::Published;
  return std::nullopt;
}
