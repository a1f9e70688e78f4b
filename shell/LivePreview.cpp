// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/LivePreview.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "document/CHILDWIN.h"
#include "platform/gr32/QtBitmap32.h"

TPreviewView::TPreviewView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("imgPreview"));
  // Low enough that the status line and the Process button keep their room in a short
  // tool window.
  setMinimumSize(120, 40);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TPreviewView::SetPicture(const TBitmap32* picture) {
  picture_ = picture && !picture->Empty() ? picture : nullptr;
  update();
}

QSize TPreviewView::DeviceSize() const {
  const double ratio = devicePixelRatioF();
  return {int(std::floor(width() * ratio)), int(std::floor(height() * ratio))};
}

void TPreviewView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Dark));
  if (!picture_) return;
  // Fitted in device pixels: a preview of the room's size is drawn one to one.
  const double ratio = devicePixelRatioF();
  const QSizeF room(width() * ratio, height() * ratio);
  const double scale =
      std::min(room.width() / picture_->Width(), room.height() / picture_->Height());
  const QSizeF drawn(picture_->Width() * scale / ratio, picture_->Height() * scale / ratio);
  const QRectF target(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2),
                      drawn);
  p.setRenderHint(QPainter::SmoothPixmapTransform, scale < 1.0);
  p.drawImage(target, Bitmap32AsImage(*picture_));
}

void TPreviewView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) emit DoubleClicked();
}

void TPreviewView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  emit Resized();
}

TLivePreview::TLivePreview(QAction* process, std::function<TColorizeRequest()> options,
                           QWidget* parent)
    : QDockWidget(tr("Предпросмотр"), parent), process_(process), options_(std::move(options)) {
  setObjectName(QStringLiteral("ttbPreview"));
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("pnlPreview"));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  view_ = new TPreviewView(panel);
  view_->setToolTip(tr("Двойной щелчок: окраска в полном размере"));
  view_->setAccessibleName(tr("Предпросмотр"));
  view_->setAccessibleDescription(view_->toolTip());
  layout->addWidget(view_, 1);
  // The status line has a row of its own, so that a narrow dock never cuts the time off.
  status_ = new QLabel(panel);
  status_->setObjectName(QStringLiteral("lblPreviewStatus"));
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // Two lines, wrapped, whatever the text: a status line that grew would shrink the picture
  // and so ask for a preview of another size.
  status_->setWordWrap(true);
  status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FitStatusHeight();
  layout->addWidget(status_);
  auto* processButton = new QToolButton(panel);
  processButton->setObjectName(QStringLiteral("btnPreviewProcess"));
  processButton->setDefaultAction(process_);
  processButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  layout->addWidget(processButton, 0, Qt::AlignRight);
  setWidget(panel);

  refresh_ = new QTimer(this);
  refresh_->setSingleShot(true);
  refresh_->setInterval(0);
  connect(refresh_, &QTimer::timeout, this, &TLivePreview::Refresh);
  resized_ = new QTimer(this);
  resized_->setSingleShot(true);
  resized_->setInterval(150);
  connect(resized_, &QTimer::timeout, this, &TLivePreview::Refresh);
  connect(view_, &TPreviewView::Resized, resized_, qOverload<>(&QTimer::start));
  connect(view_, &TPreviewView::DoubleClicked, this, [this] {
    if (process_->isEnabled()) process_->trigger();
  });
  connect(toggleViewAction(), &QAction::toggled, this, [this](bool on) {
    if (on) Schedule();
  });

  // Results come back on the user-interface thread; a queued call to a window that has
  // gone is dropped by Qt, and the worker ends before this window does.
  worker_ = std::make_unique<TPreviewWorker>([this](TPreviewResult&& r) {
    auto result = std::make_shared<TPreviewResult>(std::move(r));
    QMetaObject::invokeMethod(
        this, [this, result] { Receive(std::move(*result)); }, Qt::QueuedConnection);
  });
  ShowState();
}

TLivePreview::~TLivePreview() {
  worker_.reset();
}

TLivePreview::TDocState* TLivePreview::StateOf(TMDIChild* doc) {
  if (!doc) return nullptr;
  auto it = docs_.find(doc);
  if (it == docs_.end()) {
    it = docs_.emplace(doc, TDocState{}).first;
    it->second.Id = nextId_++;
    // Only the key is used once the window is going.
    connect(doc, &QObject::destroyed, this, [this, doc] { Forget(doc); });
  }
  return &it->second;
}

void TLivePreview::Forget(TMDIChild* doc) {
  auto it = docs_.find(doc);
  if (it == docs_.end()) return;
  // Its run stops; a result already on its way finds no owner and is dropped.
  worker_->CancelOwner(it->second.Id);
  docs_.erase(it);
  if (active_ == doc || !active_) {
    active_ = nullptr;
    ShowState();
  }
}

void TLivePreview::SetDocument(TMDIChild* doc) {
  if (doc == active_) return;
  active_ = doc;
  StateOf(doc);
  ShowState();
  Schedule();
}

void TLivePreview::MarksChanged(TMDIChild& doc, const TRect& area) {
  TDocState* s = StateOf(&doc);
  // A change of the whole layer may also have changed its size.
  if (area.Left <= 0 && area.Top <= 0 && area.Right >= doc.Marks().Width() &&
      area.Bottom >= doc.Marks().Height()) {
    s->Marks.MarkAllDirty();
    s->SlowMarks.MarkAllDirty();
  } else {
    s->Marks.MarkDirty(area);
    s->SlowMarks.MarkDirty(area);
  }
  s->Stale = true;
  if (&doc == active_) Schedule();
}

void TLivePreview::PictureChanged(TMDIChild& doc) {
  TDocState* s = StateOf(&doc);
  s->Source.reset();
  s->Stale = true;
  if (&doc == active_) Schedule();
}

void TLivePreview::StrokeChanged(TMDIChild& doc, bool open) {
  TDocState* s = StateOf(&doc);
  s->Stroking = open;
  // A slow run owed while the stroke went on is asked for now; a document that is not
  // active asks when it is.
  if (!open && s->SlowOwed) {
    s->Stale = true;
    if (&doc == active_) Schedule();
  }
}

void TLivePreview::OptionsChanged() {
  for (auto& [doc, s] : docs_) s.Stale = true;
  Schedule();
}

void TLivePreview::FitStatusHeight() {
  status_->setFixedHeight(2 * status_->fontMetrics().lineSpacing() + 2);
}

void TLivePreview::changeEvent(QEvent* e) {
  QDockWidget::changeEvent(e);
  // The program's font is set after the windows are made.
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) FitStatusHeight();
}

void TLivePreview::showEvent(QShowEvent* e) {
  QDockWidget::showEvent(e);
  Schedule();
}

void TLivePreview::Schedule() {
  if (!refresh_->isActive()) refresh_->start();
}

void TLivePreview::Refresh() {
  TMDIChild* doc = active_;
  TDocState* s = StateOf(doc);
  // A hidden preview costs nothing; it catches up when shown.
  if (!s || !isVisible()) return;
  const TBitmap32& picture = doc->Picture();
  const QSize room = view_->DeviceSize();
  const TPreviewSize size =
      PreviewSizeFor(picture.Width(), picture.Height(), room.width(), room.height());
  const bool resized = !s->Source || s->Marks.Size() != size ||
                       s->Marks.PictureWidth() != picture.Width() ||
                       s->Marks.PictureHeight() != picture.Height();
  if (resized) {
    // Once per picture and size: kept until either changes.
    s->Source = std::make_shared<const TBitmap32>(ReduceSource(picture, size));
    s->Marks = TReducedMarks(picture.Width(), picture.Height(), size);
    s->Marks.MarkAllDirty();
    s->SlowMarks = TReducedMarks(picture.Width(), picture.Height(), size, TMarkRule::SlowMethod);
    s->SlowMarks.MarkAllDirty();
    s->Stale = true;
  }
  if (!s->Stale) return;
  // Read before anything changes: a bad option text is refused here, as Process refuses it.
  const TColorizeRequest options = options_();
  const bool slow = options.Method == TColorizeMethod::Slow;
  s->Stale = false;
  if (s->Source->Empty()) {
    s->Result = TBitmap32();
    s->ShownSerial = ++s->Serial;
    ShowState();
    return;
  }
  s->Marks.Update(doc->Marks());
  TPreviewRequest request{s->Id, ++s->Serial, s->Source, s->Marks.Bitmap(), options.Fast, {}};
  // While a stroke is open the fast run under way finishes and the newest piece follows it.
  // Any other change makes the run under way worthless.
  const bool stroking = s->Stroking;
  s->SlowOwed = false;
  if (slow && stroking) {
    // The slow run waits for the stroke's end: started and dropped at every piece, it would
    // keep every core busy while the user paints.
    s->SlowOwed = true;
  } else if (slow) {
    s->SlowMarks.Update(doc->Marks());
    request.Slow = TSlowPreview{s->SlowMarks.Bitmap(), options.BlockSize, options.Weights};
  }
  worker_->Submit(std::move(request), !stroking);
  ShowState();
}

void TLivePreview::Receive(TPreviewResult&& result) {
  emit Ran();
  for (auto& [doc, s] : docs_) {
    if (s.Id != result.Owner) continue;
    // Only the answer to the newest request counts: an older one shows marks that are
    // gone.
    if (result.Serial != s.Serial) return;
    if (result.Picture.Empty()) {
      // The slow run failed: the fast result stays, and the status says why.
      s.SlowError = result.Error;
    } else {
      s.Result = std::move(result.Picture);
      s.Method = result.Method;
      s.Milliseconds = result.Milliseconds;
      s.SlowError.clear();
    }
    s.SlowFollows = result.SlowFollows;
    s.ShownSerial = s.Serial;
    if (doc == active_) ShowState();
    return;
  }
}

const TBitmap32* TLivePreview::Shown() const {
  return view_->Picture();
}

TPreviewSize TLivePreview::ShownSize() const {
  const TBitmap32* p = Shown();
  return p ? TPreviewSize{p->Width(), p->Height()} : TPreviewSize{};
}

bool TLivePreview::Settled() const {
  auto it = docs_.find(active_.data());
  if (it == docs_.end()) return true;
  const TDocState& s = it->second;
  return !s.Stale && !refresh_->isActive() && s.ShownSerial == s.Serial && !s.SlowFollows &&
         !s.SlowOwed;
}

TPreviewMethod TLivePreview::ShownMethod() const {
  auto it = docs_.find(active_.data());
  return it == docs_.end() ? TPreviewMethod::Fast : it->second.Method;
}

void TLivePreview::ShowState() {
  auto it = docs_.find(active_.data());
  if (!active_ || it == docs_.end()) {
    view_->SetPicture(nullptr);
    status_->setText(tr("Нет документа"));
    return;
  }
  const TDocState& s = it->second;
  const bool ready = s.ShownSerial != 0 && !s.Result.Empty();
  view_->SetPicture(ready ? &s.Result : nullptr);
  status_->setToolTip(QString());
  if (!ready) {
    status_->setText(s.Serial == 0 || s.Serial != s.ShownSerial ? tr("Расчёт…") : QString());
    return;
  }
  const QString size =
      tr("%1 × %2, %3 мс").arg(s.Result.Width()).arg(s.Result.Height()).arg(qRound(s.Milliseconds));
  QString text = s.Method == TPreviewMethod::Slow ? tr("Медленный метод: %1").arg(size)
                                                  : tr("Быстрый метод: %1").arg(size);
  if (s.ShownSerial != s.Serial) {
    text += QStringLiteral(" …");
  } else if (s.SlowFollows) {
    text += tr("; медленный считается…");
  } else if (s.SlowOwed) {
    text += tr("; медленный — после штриха");
  }
  // The whole text also where two lines cut it off, and why a slow run failed.
  QString tip = text;
  if (s.ShownSerial == s.Serial && !s.SlowFollows && !s.SlowOwed && !s.SlowError.empty()) {
    text += tr("; медленный не удался");
    tip = text + QLatin1Char('\n') + QString::fromStdString(s.SlowError);
  }
  status_->setText(text);
  status_->setToolTip(tip);
}
