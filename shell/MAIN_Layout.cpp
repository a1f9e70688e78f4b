// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The layout of the bars and tool windows in the "Toolbar<name>" sections (Rev 2000).
#include <QDockWidget>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <algorithm>

#include "platform/IniFile.h"
#include "shell/LivePreview.h"
#include "shell/MAIN.h"

namespace {

// SaveBarLayout writes this number as "Rev" into each section, and LoadBarLayout takes a section
// only when the trimmed text matches it. A section with another number, or none, counts as not
// saved, so a change here drops the users' stored layouts.
constexpr int kLayoutRev = 2000;
// Room for a window manager's title bar and borders around a floating tool window.
constexpr QSize kFrameAllowance(16, 48);

// The preview's tool window in the default layout: its picture at least 240 pixels wide,
// the column of tool windows widened to it. Its minimum stays small for small screens.
constexpr int kDefaultPreviewWidth = 248;

// ToolBarAreaOf turns these names back into areas, so the two must be changed together. Both fall
// back to the top.
QString DockName(Qt::ToolBarArea a) {
  switch (a) {
    case Qt::LeftToolBarArea:
      return "tbdLeft";
    case Qt::RightToolBarArea:
      return "tbdRight";
    case Qt::BottomToolBarArea:
      return "tbdBottom";
    default:
      return "tbdTop";
  }
}

QString DockName(Qt::DockWidgetArea a) {
  switch (a) {
    case Qt::LeftDockWidgetArea:
      return "tbdLeft";
    case Qt::TopDockWidgetArea:
      return "tbdTop";
    case Qt::BottomDockWidgetArea:
      return "tbdBottom";
    default:
      return "tbdRight";
  }
}

// A name it does not know, such as one damaged in the settings, gives the top dock.
Qt::ToolBarArea ToolBarAreaOf(const QString& dock) {
  if (dock == "tbdLeft") return Qt::LeftToolBarArea;
  if (dock == "tbdRight") return Qt::RightToolBarArea;
  if (dock == "tbdBottom") return Qt::BottomToolBarArea;
  return Qt::TopToolBarArea;
}

// Tool windows come back only on the left or the right: any name but "tbdLeft" gives the right
// side.
Qt::DockWidgetArea DockAreaOf(const QString& dock) {
  return dock == "tbdLeft" ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea;
}

// A floating window's place from another desktop moved onto a screen of this one, whole where
// it fits: a layout saved on a large screen never leaves a tool window out of reach.
QPoint OnScreen(const QPoint& at, const QSize& size) {
  // The screen under the window's middle is taken first, since it shows most of the window. The
  // corner and then the primary screen serve for a place that lies on no present screen.
  const QScreen* screen = QGuiApplication::screenAt(QRect(at, size).center());
  if (!screen) screen = QGuiApplication::screenAt(at);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return at;
  const QRect room = screen->availableGeometry();
  // On a screen from 0 to 1919, a window 168 wide is held to x from 0 to 1751, so a stored x of
  // 3000 becomes 1751. The inner max keeps the upper bound from falling below the lower, which
  // std::clamp does not allow: a window larger than the screen starts at its left or top edge.
  return QPoint(
      std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width())),
      std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - size.height())));
}

}  // namespace

void TMainForm::SaveBarLayout() {
  IniUpdate([this](TIniText& ini) {
    auto IniWrite = [&ini](const QString& sec, const char* key, const QString& value) {
      ini.SetValue(sec.toStdString(), key, value.toStdString());
    };
    // The keys shared by bars and tool windows. "+" in DockedTo means floating. LastDock is then
    // written empty, which LoadBarLayout reads as the top dock for a toolbar.
    auto common = [&](const QString& sec, bool visible, const QString& docked, int row, int pos,
                      const QPoint& floatPos) {
      IniWrite(sec, "Rev", QString::number(kLayoutRev));
      IniWrite(sec, "Visible", visible ? "1" : "0");
      IniWrite(sec, "DockedTo", docked);
      IniWrite(sec, "LastDock", docked == "+" ? QString() : docked);
      IniWrite(sec, "DockRow", QString::number(row));
      IniWrite(sec, "DockPos", QString::number(pos));
      IniWrite(sec, "FloatLeft", QString::number(floatPos.x()));
      IniWrite(sec, "FloatTop", QString::number(floatPos.y()));
    };
    // The state noted in shownAtClose_ comes first. Without one, isVisibleTo tells whether the bar
    // would show with the main window, so a hidden main window does not make its bars count as
    // hidden.
    auto shown = [this](const QWidget* bar) {
      return shownAtClose_.value(bar, bar->isVisibleTo(this));
    };
    common("ToolbartbtMenu", true, "tbdTop", 0, 0, QPoint(0, 0));
    IniWrite("ToolbartbtMenu", "FloatRightX", "0");
    // Rows are numbered from 1 under the menu, by the bars' vertical order in their dock.
    for (QToolBar* tb : {ttbFile, tlbTools, ttbToolOptions}) {
      const QString sec = "Toolbar" + tb->objectName();
      const Qt::ToolBarArea area = toolBarArea(tb);
      const bool vertical = area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea;
      QList<int> lines;
      for (QToolBar* other : {ttbFile, tlbTools, ttbToolOptions})
        if (toolBarArea(other) == area && !other->isFloating()) {
          const int line = vertical ? other->x() : other->y();
          if (!lines.contains(line)) lines << line;
        }
      std::sort(lines.begin(), lines.end());
      const int row = int(lines.indexOf(vertical ? tb->x() : tb->y())) + 1;
      const int pos = vertical ? tb->y() : tb->x();
      const bool floating = tb->isFloating();
      // A floating bar is left out of the lines, so its own offset is normally not found and the
      // row comes out as 0. The max raises it to 1.
      common(sec, shown(tb), floating ? "+" : DockName(area), std::max(row, 1), pos,
             floating ? tb->pos() : QPoint(0, 0));
      IniWrite(sec, "FloatRightX", QString::number(floating ? tb->geometry().right() : 0));
    }
    for (QDockWidget* d :
         std::initializer_list<QDockWidget*>{ttbColorPresets, ttbColors, ttbPreview}) {
      const QString sec = "Toolbar" + d->objectName();
      const bool floating = d->isFloating();
      common(sec, shown(d), floating ? "+" : DockName(dockWidgetArea(d)), 0, floating ? 0 : d->y(),
             floating ? d->pos() : QPoint(0, 0));
      // The size is that of the inner widget, not of the whole tool window. LoadBarLayout adds 20
      // to the height when it sizes a floating one.
      IniWrite(sec, "ClientWidth", QString::number(d->widget()->width()));
      IniWrite(sec, "ClientHeight", QString::number(d->widget()->height()));
    }
  });
}

void TMainForm::LoadBarLayout() {
  const TIniText ini = LoadIniText(SettingsPath().toStdString());
  auto IniRead = [&ini](const QString& sec, const char* key, const QString& def) {
    const auto v = ini.Value(sec.toStdString(), key);
    return v ? QString::fromStdString(*v) : def;
  };
  auto valid = [&](const QString& sec) {
    return IniRead(sec, "Rev", QString()).trimmed() == QString::number(kLayoutRev);
  };
  // Text that is no whole number gives the default, just as a missing key does.
  auto num = [&](const QString& sec, const char* key, int def) {
    bool ok = false;
    const int v = IniRead(sec, key, QString()).trimmed().toInt(&ok);
    return ok ? v : def;
  };
  // The bars are gathered first and added later, because their places follow from the order in
  // which they are added.
  struct TPlaced {
    QToolBar* Bar;
    Qt::ToolBarArea Area;
    int Row, Pos;
  };
  QList<TPlaced> placed;
  bool any = false;
  for (QToolBar* tb : {ttbFile, tlbTools, ttbToolOptions}) {
    const QString sec = "Toolbar" + tb->objectName();
    if (!valid(sec)) {
      // Default places: the options bar in a row below the other two, with tlbTools after ttbFile.
      // Row numbers are only compared, so the gap between 1 and 3 makes one break, not two.
      placed.append({tb, toolBarArea(tb), tb == ttbToolOptions ? 3 : 1, tb == tlbTools ? 175 : 0});
      continue;
    }
    any = true;
    const QString docked = IniRead(sec, "DockedTo", "tbdTop");
    tb->setVisible(num(sec, "Visible", 1) != 0);
    if (docked == "+") {
      const QString last = IniRead(sec, "LastDock", "tbdTop");
      // The bar is not floated here. It is docked in row 99, behind the ordinary rows, and its
      // stored point waits in the "floatAt" property.
      placed.append({tb, ToolBarAreaOf(last.isEmpty() ? "tbdTop" : last), 99, 0});
      tb->setProperty("floatAt", QPoint(num(sec, "FloatLeft", 100), num(sec, "FloatTop", 100)));
    } else {
      placed.append({tb, ToolBarAreaOf(docked), num(sec, "DockRow", 1), num(sec, "DockPos", 0)});
    }
  }
  // With no valid section the bars stay where they already are.
  if (any) {
    // Each added bar goes behind those already in its area, so sorting by area, row and position
    // restores the order. The stored pixel position itself is not applied.
    std::stable_sort(placed.begin(), placed.end(), [](const TPlaced& a, const TPlaced& b) {
      return a.Area != b.Area ? a.Area < b.Area : a.Row != b.Row ? a.Row < b.Row : a.Pos < b.Pos;
    });
    // All bars leave before the first is added again, or those still in place would mix into the
    // new order.
    for (const TPlaced& p : placed) removeToolBar(p.Bar);
    for (int i = 0; i < placed.size(); ++i) {
      const TPlaced& p = placed[i];
      if (i > 0 && placed[i - 1].Area == p.Area && placed[i - 1].Row != p.Row)
        addToolBarBreak(p.Area);
      addToolBar(p.Area, p.Bar);
      const QString sec = "Toolbar" + p.Bar->objectName();
      // removeToolBar also hides the bar, so its visibility has to be set again here. A bar
      // without a valid section is shown.
      p.Bar->setVisible(!valid(sec) || num(sec, "Visible", 1) != 0);
    }
  }
  // DockPos is not read for tool windows: those docked on the same side are stacked in the order
  // of this list.
  for (QDockWidget* d :
       std::initializer_list<QDockWidget*>{ttbColors, ttbColorPresets, ttbPreview}) {
    const QString sec = "Toolbar" + d->objectName();
    if (!valid(sec)) {
      // Sized once the window is shown: until then the window system's and the fonts' sizes
      // may lay the docks out again from their hints.
      if (d == ttbPreview) previewDefaultWidth_ = kDefaultPreviewWidth;
      continue;
    }
    const QString docked = IniRead(sec, "DockedTo", "tbdRight");
    if (docked == "+") {
      d->setFloating(true);
      // The size is cut to the primary screen less the frame: 1024 × 768 available leaves at most
      // 1008 × 720.
      QSize size(num(sec, "ClientWidth", 152), num(sec, "ClientHeight", 202) + 20);
      if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - kFrameAllowance);
      d->resize(size);
      // The place is worked out from d->size() after the resize, because the window's minimum may
      // have made it larger than asked.
      d->move(OnScreen(QPoint(num(sec, "FloatLeft", 100), num(sec, "FloatTop", 100)),
                       d->size() + kFrameAllowance));
    } else {
      addDockWidget(DockAreaOf(docked), d);
      // Only the width is restored; the dock layout shares out the heights.
      resizeDocks({d}, {num(sec, "ClientWidth", 152)}, Qt::Horizontal);
    }
    const bool visible = num(sec, "Visible", 1) != 0;
    if (docked == "+" && visible && !isVisible()) {
      // Shown before the main window, a floating window would open behind it.
      d->hide();
      floatingToShow_.append(d);
    } else {
      d->setVisible(visible);
    }
  }
}
