// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// What the main window keeps across runs beyond the options and the bars' layout: its
// place, size and maximised state, the brush's size and shape and the two drawing colours,
// in a section of the settings file that no other reader looks at.
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include "platform/IniFile.h"
#include "platform/SettingsTable.h"
#include "platform/UpDown.h"
#include "shell/MAIN.h"
#include "shell/PaintSteps.h"

namespace {

TColor32 OpaqueOf(std::int32_t rgb) {
  return 0xFF000000u | (std::uint32_t(rgb) & 0x00FFFFFFu);
}

}  // namespace

void TMainForm::LoadSession() {
  const TIniFile ini(SettingsPath().toStdString());
  using namespace settings;
  if (!ini.SectionExists(SessionSection)) return;

  // The normal geometry, kept on a screen of this desktop and no larger than it.
  QSize size(ReadSetting(ini, WindowWidth), ReadSetting(ini, WindowHeight));
  const QPoint at(ReadSetting(ini, WindowLeft), ReadSetting(ini, WindowTop));
  const bool placed = at.x() != NoPlace && at.y() != NoPlace;
  QScreen* screen = placed ? QGuiApplication::screenAt(QRect(at, size).center()) : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (size.width() > 0 && size.height() > 0) {
    if (screen) size = size.boundedTo(screen->availableGeometry().size());
    resize(size.expandedTo(minimumSizeHint()));
  }
  if (placed && screen && screen->availableGeometry().intersects(QRect(at, size))) move(at);
  if (ReadSetting(ini, WindowMaximized) != 0) setWindowState(windowState() | Qt::WindowMaximized);

  const int brush = ReadSetting(ini, BrushSize);
  if (brush >= MinBrushSize && brush <= MaxBrushSize) UpDown1->SetPosition(brush);
  (ReadSetting(ini, BrushShape) == 1 ? toSquare : toCircle)->setChecked(true);
  RecreateBrush();
  SetForegroundColor(OpaqueOf(ReadSetting(ini, settings::ForegroundColor)));
  SetBackgroundColor(OpaqueOf(ReadSetting(ini, settings::BackgroundColor)));
}

void TMainForm::SaveSession() {
  IniUpdate([this](TIniText& ini) {
    using namespace settings;
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    // The place is the frame's, as move() takes it; the size the client area's.
    const QPoint frame = normal.topLeft() - (geometry().topLeft() - frameGeometry().topLeft());
    WriteSetting(ini, WindowLeft, frame.x());
    WriteSetting(ini, WindowTop, frame.y());
    WriteSetting(ini, WindowWidth, normal.width());
    WriteSetting(ini, WindowHeight, normal.height());
    WriteSetting(ini, WindowMaximized, isMaximized() ? 1 : 0);
    bool ok = false;
    const int brush = edtBrushSize->text().trimmed().toInt(&ok);
    WriteSetting(ini, BrushSize, ok && brush >= 1 ? brush : BrushSize.Default);
    WriteSetting(ini, BrushShape, toSquare->isChecked() ? 1 : 0);
    WriteSetting(ini, settings::ForegroundColor, std::int32_t(ForegroundColor & 0x00FFFFFFu));
    WriteSetting(ini, settings::BackgroundColor, std::int32_t(BackgroundColor & 0x00FFFFFFu));
  });
}
