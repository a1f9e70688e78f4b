// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Small stateless colour and text helpers shared by the colour user interface.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gr32/GR32.h"

// Colour of on-screen controls: 0x00BBGGRR when not negative, a system colour
// (index in the low byte) when negative.
using TColor = std::int32_t;

double HueToChannel(double m1, double m2, double h);
TColor HslToColor(double h, double s, double l);
TColor HslBytesToColor(std::uint8_t h, std::uint8_t s, std::uint8_t l);

std::string ReverseText(const std::string& s);
// 1-based position of the last occurrence of sub in s; 0 when none or sub is empty.
std::size_t LastPos(const std::string& sub, const std::string& s);

TColor32 WinColorToColor32(TColor c);
TColor Color32ToWinColor(TColor32 c);

// Resolves a system colour index to its current 0x00BBGGRR value. The GUI installs
// one that asks the desktop's palette; without it a classic fixed table answers.
using TSystemColorProvider = std::function<TColor(int index)>;
void SetSystemColorProvider(TSystemColorProvider provider);
TColor SystemColor(int index);
