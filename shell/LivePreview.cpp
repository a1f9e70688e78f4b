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
  setMinimumSize(120, 90);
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

TLivePreview::TLivePreview(QAction* process, std::function<TFastParams()> params, QWidget* parent)
    : QDockWidget(tr("Предпросмотр"), parent), process_(process), params_(std::move(params)) {
  setObjectName(QStringLiteral("ttbPreview"));
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("pnlPreview"));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  view_ = new TPreviewView(panel);
  view_->setToolTip(tr("Двойной щелчок: окраска в полном размере"));
  layout->addWidget(view_, 1);
  // The status line has a row of its own, so that a narrow dock never cuts the time off.
  status_ = new QLabel(panel);
  status_->setObjectName(QStringLiteral("lblPreviewStatus"));
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
      area.Bottom >= doc.Marks().Height())
    s->Marks.MarkAllDirty();
  else
    s->Marks.MarkDirty(area);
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
  StateOf(&doc)->Stroking = open;
}

void TLivePreview::OptionsChanged() {
  for (auto& [doc, s] : docs_) s.Stale = true;
  Schedule();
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
    s->Stale = true;
  }
  if (!s->Stale) return;
  s->Stale = false;
  if (s->Source->Empty()) {
    s->Result = TBitmap32();
    s->ShownSerial = ++s->Serial;
    ShowState();
    return;
  }
  s->Marks.Update(doc->Marks());
  // While a stroke is open the run under way finishes and the newest piece follows it. Any
  // other change makes the run under way worthless.
  worker_->Submit({s->Id, ++s->Serial, s->Source, s->Marks.Bitmap(), params_()}, !s->Stroking);
  ShowState();
}

void TLivePreview::Receive(TPreviewResult&& result) {
  for (auto& [doc, s] : docs_) {
    if (s.Id != result.Owner) continue;
    // Only the answer to the newest request counts: an older one shows marks that are
    // gone.
    if (result.Serial != s.Serial) return;
    s.Result = std::move(result.Picture);
    s.Milliseconds = result.Milliseconds;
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
  return !s.Stale && !refresh_->isActive() && s.ShownSerial == s.Serial;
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
  if (!ready) {
    status_->setText(s.Serial == 0 || s.Serial != s.ShownSerial ? tr("Расчёт…") : QString());
    return;
  }
  QString text =
      tr("%1 × %2, %3 мс").arg(s.Result.Width()).arg(s.Result.Height()).arg(qRound(s.Milliseconds));
  if (s.ShownSerial != s.Serial) text += QStringLiteral(" …");
  status_->setText(text);
}
