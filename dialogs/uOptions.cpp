// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "dialogs/uOptions.h"
#include "dialogs/DialogKit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSlider>
#include <QStackedWidget>
#include <QValidator>

#include "dialogs/HelpPage.h"
#include "platform/ConfigPaths.h"
#include "platform/IniFile.h"
#include "platform/Language.h"
#include "platform/SettingsTable.h"
#include "platform/Translations.h"

// Shows the program's settings on three pages and moves them between the ini file and the
// controls. The table kControls ties a setting to its control by object name: FormCreate loads
// through it, btnOKClick saves through it, and edtBlendFactorExit finds defaults in it. The
// interface language is handled beside the table, because it is written only after a change. The
// reader methods at the end take their values from the controls, not from the file, so the Cancel
// button has to reload the controls.
TfrmOptions* frmOptions = nullptr;

namespace {

// Bounds what can be typed, not what is set: a longer text loaded from the file stays whole
// and may still be shortened.
class TLengthLimit : public QValidator {
 public:
  // The edit owns the validator. The length is followed through textChanged because setText does
  // not pass through validate.
  TLengthLimit(QLineEdit* edit, int maxLength) : QValidator(edit), max_(maxLength) {
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { current_ = t.size(); });
  }
  State validate(QString& input, int&) const override {
    // With a limit of 4 and a loaded text of 6 characters, a seventh is refused and deleting down
    // to 5 is accepted; after that 5 is the bound. Letters pass too, since the conversion to a
    // number is checked elsewhere.
    return input.size() <= max_ || input.size() <= current_ ? Acceptable : Invalid;
  }

 private:
  int max_;
  qsizetype current_ = 0;
};

// maxLength bounds the typed characters and also sets the width, measured in the current font so
// that large fonts still fit; minWidth is the lower bound.
QLineEdit* NumericEdit(const char* name, int maxLength, int minWidth, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setValidator(new TLengthLimit(edit, maxLength));
  const int chars = edit->fontMetrics().horizontalAdvance(QString(maxLength, QChar('8')));
  edit->setFixedWidth(std::max(minWidth, chars + 14));
  return edit;
}

QLabel* LabelFor(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Derived from the buddy's name, so the buddy has to be named first: "edtMRU" gives
  // "edtMRULabel".
  label->setObjectName(buddy->objectName() + "Label");
  label->setBuddy(buddy);
  return label;
}

// For values that have a sensible fallback: a text that is no number yields def and the edit stays
// untouched.
std::int32_t EditInt(const QLineEdit* edit, std::int32_t def) {
  std::int32_t v = 0;
  return TryStrToInt(edit->text().toStdString(), v) ? v : def;
}

// For the colorization numbers: a text that does not convert reaches the caller as an exception
// instead of turning into a default.
std::int32_t EditIntOrThrow(const QLineEdit* edit) {
  std::int32_t v = 0;
  if (!TryStrToInt(edit->text().toStdString(), v))
    throw EOptionConvertError("'" + edit->text().toStdString() + "' is not a valid integer value");
  return v;
}

// Unchecks both buttons of an exclusive pair, which Qt otherwise refuses.
void UncheckBoth(QRadioButton* a, QRadioButton* b) {
  // Exclusivity must be off before the unchecking and may return only afterwards, or the checked
  // button would stay checked.
  a->setAutoExclusive(false);
  b->setAutoExclusive(false);
  a->setChecked(false);
  b->setChecked(false);
  a->setAutoExclusive(true);
  b->setAutoExclusive(true);
}

// Each setting's control: loading, OK, the exit check and the readers go by this table. A
// pair of radio buttons stands for two values: a text setting checks the button whose
// value it holds (neither for another text), a number the first button for its value and
// the second for any other.
struct TOptionControl {
  const TSetting& Setting;
  // Must equal the control's object name, as findChild looks it up; renaming a control means
  // changing its entry too.
  const char* Name;
  // When set, loading and saving cast the named controls to radio buttons without a check.
  const char* SecondName = nullptr;  // radio pairs only
  // Compared with the file's text after lower-casing, so text values have to be written in lower
  // case here. For a number this is its decimal form.
  std::string_view FirstValue = {};
  std::string_view SecondValue = {};
};

// A new entry needs a control of that name below the dialog, and the control has to be a radio
// pair, line edit, check box or slider; loading and saving pass over other kinds.
const TOptionControl kControls[] = {
    {settings::PaletteType, "rbHS", "rbRGB", "hs", "rgb"},
    {settings::MaxUndoMem, "edtUndoMem"},
    {settings::UseUndoCompression, "chkUndoCompr"},
    {settings::ConfirmClose, "chkConfirmClose"},
    {settings::MRUNo, "edtMRU"},
    {settings::JPEGQuality, "tbJPEGQ"},
    {settings::Method, "rbFast", "rbSlow", "0", "1"},
    {settings::UseFilter, "chkDenoise"},
    {settings::BF, "edtBlendFactor"},
    {settings::RF, "edtRelevenceFactor"},
    {settings::BlockSize, "edtBlockSize"},
    {settings::SlowWeights, "rbWeightsPaper", "rbWeightsPublished", "paper", "published"},
};

// Searches first names only, which is enough for the edits it is used for. The result points into
// the static table, or is null for an unknown name.
const TOptionControl* ControlOf(const QString& name) {
  for (const TOptionControl& c : kControls)
    if (name == QLatin1String(c.Name)) return &c;
  return nullptr;
}

// Default as text for an edit's object name; a name outside the table gives an empty string.
QString EditDefault(const QString& name) {
  const TOptionControl* c = ControlOf(name);
  return c ? QString::number(c->Setting.Default) : QString();
}

}  // namespace

// Builds and names the controls, connects them, and only then loads the file, since loading finds
// controls by name and relies on the signals. An empty iniPath selects the standard settings file.
TfrmOptions::TfrmOptions(QWidget* parent, const QString& iniPath)
    : QDialog(parent), iniPath_(iniPath) {
  setObjectName("frmOptions");
  setWindowTitle(tr("Параметры"));
  if (!frmOptions) frmOptions = this;

  trlOptions = new QListWidget(this);
  trlOptions->setObjectName("trlOptions");
  trlOptions->setFixedWidth(121);
  trlOptions->setAccessibleName(tr("Разделы параметров"));
  trlOptions->setAccessibleDescription(tr("Выбирает страницу параметров, показанную справа"));
  const char* items[] = {"General", "File", "Colorization"};
  for (int i = 0; i < 3; ++i) {
    auto* item = new QListWidgetItem(QString::fromLatin1(items[i]), trlOptions);
    // ShowPage compares this number with the "Tag" property of the pages, so the two must be kept
    // in step.
    item->setData(Qt::UserRole, i);  // the number of its page
  }

  pnlPages = new QStackedWidget(this);
  pnlPages->setObjectName("pnlPages");
  pnlPages->setMinimumSize(353, 257);

  // Page "General".
  pnlGeneral = new QWidget;
  pnlGeneral->setObjectName("pnlGeneral");
  pnlGeneral->setProperty("Tag", 0);
  {
    auto* palette = new QGroupBox(tr(" Палитра цветов "), pnlGeneral);
    // The two buttons share the group box as parent, which is what makes them exclude each other.
    rbHS = new QRadioButton(tr("Палитра HS (&Тон, Насыщенность)"), palette);
    rbHS->setObjectName("rbHS");
    rbRGB = new QRadioButton(tr("Палитра RGB (&Красный, Зеленый, Синий)"), palette);
    rbRGB->setObjectName("rbRGB");
    auto* pl = new QVBoxLayout(palette);
    pl->addWidget(rbHS);
    pl->addWidget(rbRGB);

    auto* undo = new QGroupBox(tr(" Система отката "), pnlGeneral);
    // Four characters allow up to 9999 megabytes to be typed.
    edtUndoMem = NumericEdit("edtUndoMem", 4, 40, undo);
    edtUndoMem->setAccessibleDescription(tr("Наибольший объём памяти для отката, в мегабайтах"));
    chkUndoCompr = new QCheckBox(tr("Использовать с&жатие"), undo);
    chkUndoCompr->setObjectName("chkUndoCompr");
    auto* ul = new QGridLayout(undo);
    ul->addWidget(LabelFor(tr("&Использование памяти: "), edtUndoMem, undo), 0, 0);
    ul->addWidget(edtUndoMem, 0, 1);
    ul->addWidget(new QLabel(tr("Мб"), undo), 0, 2);
    ul->setColumnStretch(3, 1);
    ul->addWidget(chkUndoCompr, 1, 0, 1, 4);

    // Each language by its own name, so that either reader finds theirs; first the system's,
    // with the language it gives now.
    auto* language = new QGroupBox(tr(" &Язык интерфейса "), pnlGeneral);
    cbLanguage = new QComboBox(language);
    cbLanguage->setObjectName("cbLanguage");
    cbLanguage->setAccessibleName(tr("Язык интерфейса"));
    cbLanguage->setAccessibleDescription(tr("Вступает в силу при следующем запуске."));
    // The label names Russian for a system language that does not resolve to English.
    const bool systemSpeaksEnglish = SystemLanguage(SystemLocale()) == TLanguage::English;
    cbLanguage->addItem(
        tr("Язык системы (%1)")
            .arg(systemSpeaksEnglish ? QStringLiteral("English") : QStringLiteral("Русский")),
        QString::fromLatin1(kSystemChoice));
    // The item's data, not its visible text, is what FormCreate searches for and what
    // LanguageChoice returns for saving.
    cbLanguage->addItem(QStringLiteral("Русский"),
                        QString::fromLatin1(LanguageCode(TLanguage::Russian)));
    cbLanguage->addItem(QStringLiteral("English"),
                        QString::fromLatin1(LanguageCode(TLanguage::English)));
    auto* later = new QLabel(tr("Вступает в силу при следующем запуске."), language);
    later->setObjectName("lblLanguageLater");
    later->setWordWrap(true);
    auto* ll = new QHBoxLayout(language);
    ll->addWidget(cbLanguage);
    ll->addWidget(later, 1);

    auto* l = new QVBoxLayout(pnlGeneral);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(palette);
    l->addSpacing(8);
    auto* row = new QHBoxLayout;
    row->addWidget(undo);
    row->addStretch(1);
    l->addLayout(row);
    l->addSpacing(8);
    l->addWidget(language);
    l->addStretch(1);
  }
  // Page "File".
  pnlFile = new QWidget;
  pnlFile->setObjectName("pnlFile");
  pnlFile->setProperty("Tag", 1);
  {
    auto* group = new QGroupBox(tr(" Загрузка / Сохранение "), pnlFile);
    chkConfirmClose = new QCheckBox(tr("&Подтверждать закрытие несохраненных изображений"), group);
    chkConfirmClose->setObjectName("chkConfirmClose");
    edtMRU = NumericEdit("edtMRU", 2, 32, group);
    edtMRU->setAccessibleDescription(tr("Сколько файлов предлагает меню «Открыть снова»"));
    btnClearMRU = new QPushButton(tr("&Очистить"), group);
    btnClearMRU->setAccessibleDescription(tr("Очищает список недавних файлов"));
    btnClearMRU->setObjectName("btnClearMRU");
    // Otherwise this button would become the default one while focused, and Enter would clear the
    // list instead of pressing OK.
    btnClearMRU->setAutoDefault(false);
    tbJPEGQ = new QSlider(Qt::Horizontal, group);
    tbJPEGQ->setObjectName("tbJPEGQ");
    // FormCreate clamps the loaded quality to this range.
    tbJPEGQ->setRange(1, 100);
    tbJPEGQ->setTickInterval(10);
    tbJPEGQ->setTickPosition(QSlider::TicksBelow);
    tbJPEGQ->setMinimumWidth(150);
    tbJPEGQ->setAccessibleDescription(tr("Качество сохраняемых файлов JPEG, от 1 до 100"));
    lblJPEGQ = new QLabel(group);
    lblJPEGQ->setObjectName("lblJPEGQ");
    // Room for the widest value, so that the row does not shift while the slider moves.
    lblJPEGQ->setMinimumWidth(lblJPEGQ->fontMetrics().horizontalAdvance("100") + 4);

    auto* gl = new QGridLayout(group);
    gl->addWidget(chkConfirmClose, 0, 0, 1, 4);
    auto* mru = new QHBoxLayout;
    mru->addWidget(LabelFor(tr("&Запоминать последние "), edtMRU, group));
    mru->addWidget(edtMRU);
    mru->addSpacing(8);
    mru->addWidget(btnClearMRU);
    mru->addStretch(1);
    gl->addLayout(mru, 1, 0, 1, 4);
    gl->setRowMinimumHeight(2, 12);
    gl->addWidget(LabelFor(tr("Ка&чество JPEG: "), tbJPEGQ, group), 3, 0);
    gl->addWidget(tbJPEGQ, 3, 1);
    gl->addWidget(lblJPEGQ, 3, 2);
    auto* ends = new QHBoxLayout;
    ends->addWidget(new QLabel(tr("Низкое"), group));
    ends->addStretch(1);
    ends->addWidget(new QLabel(tr("Высокое"), group));
    gl->addLayout(ends, 4, 1);
    gl->setColumnStretch(3, 1);

    auto* l = new QVBoxLayout(pnlFile);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(group);
    l->addStretch(1);
  }
  // Page "Colorization".
  pnlColorization = new QWidget;
  pnlColorization->setObjectName("pnlColorization");
  pnlColorization->setProperty("Tag", 2);
  {
    auto* group = new QGroupBox(tr(" Метод окраски "), pnlColorization);
    rbFast = new QRadioButton(tr("&Быстро"), group);
    rbFast->setObjectName("rbFast");
    auto* fastText = new QLabel(tr("Быстрая окраска занимает меньше времени, чем "
                                   "медленная, но иногда может приводить к неточным "
                                   "результатам."),
                                group);
    fastText->setWordWrap(true);
    fastText->setMinimumWidth(221);
    // One character each here and in the next edit, so a typed value has a single digit.
    edtBlendFactor = NumericEdit("edtBlendFactor", 1, 33, group);
    edtRelevenceFactor = NumericEdit("edtRelevenceFactor", 1, 33, group);
    edtBlendFactor->setAccessibleDescription(tr("Коэффициент смешивания цветов быстрого метода"));
    edtRelevenceFactor->setAccessibleDescription(tr("Интенсивность цветов быстрого метода"));
    chkDenoise = new QCheckBox(tr("&Фильтр"), group);
    chkDenoise->setAccessibleDescription(tr("Подавляет шум в результате быстрого метода"));
    chkDenoise->setObjectName("chkDenoise");
    rbSlow = new QRadioButton(tr("Мед&ленно"), group);
    rbSlow->setObjectName("rbSlow");
    auto* slowText = new QLabel(tr("Дает более точный результат за счет времени "
                                   "обработки, но требует более тщательной  разметки."),
                                group);
    slowText->setWordWrap(true);
    slowText->setMinimumWidth(213);
    edtBlockSize = NumericEdit("edtBlockSize", 6, 49, group);
    edtBlockSize->setAccessibleDescription(tr("Размер блока медленного метода"));
    // A parent of their own: radio buttons of one parent exclude each other, and these two
    // are not a choice between the methods.
    pnlWeights = new QWidget(group);
    pnlWeights->setObjectName("pnlWeights");
    rbWeightsPaper = new QRadioButton(tr("как в статье"), pnlWeights);
    rbWeightsPaper->setObjectName("rbWeightsPaper");
    rbWeightsPublished = new QRadioButton(tr("как в коде авторов (точнее)"), pnlWeights);
    rbWeightsPublished->setObjectName("rbWeightsPublished");

    auto* gl = new QGridLayout(group);
    gl->setColumnMinimumWidth(0, 16);
    gl->addWidget(rbFast, 0, 0, 1, 2, Qt::AlignTop);
    gl->addWidget(fastText, 0, 2, 1, 2);
    auto* params = new QGridLayout;
    params->addWidget(LabelFor(tr("Коэфф.с&мешиваниия: "), edtBlendFactor, group), 0, 0);
    params->addWidget(edtBlendFactor, 0, 1);
    params->addWidget(LabelFor(tr("И&нтенсивность: "), edtRelevenceFactor, group), 1, 0);
    params->addWidget(edtRelevenceFactor, 1, 1);
    params->addWidget(chkDenoise, 2, 0, 1, 2);
    params->setColumnStretch(2, 1);
    gl->addLayout(params, 1, 1, 1, 3);
    gl->setRowMinimumHeight(2, 8);
    gl->addWidget(rbSlow, 3, 0, 1, 2, Qt::AlignTop);
    gl->addWidget(slowText, 3, 2, 1, 2);
    auto* block = new QHBoxLayout;
    block->addWidget(LabelFor(tr("&Размер блока: "), edtBlockSize, group));
    block->addWidget(edtBlockSize);
    block->addStretch(1);
    gl->addLayout(block, 4, 1, 1, 3);
    auto* weights = new QHBoxLayout(pnlWeights);
    weights->setContentsMargins(0, 0, 0, 0);
    weights->addWidget(new QLabel(tr("Веса соседей: "), pnlWeights));
    weights->addWidget(rbWeightsPaper);
    weights->addWidget(rbWeightsPublished);
    weights->addStretch(1);
    gl->addWidget(pnlWeights, 5, 1, 1, 3);
    gl->setColumnStretch(3, 1);

    auto* l = new QVBoxLayout(pnlColorization);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(group);
    l->addStretch(1);
  }
  // Adding a page makes the stack its parent. Until then findChild on the dialog would not reach
  // the page's controls, so this comes before the loops over the table.
  pnlPages->addWidget(pnlGeneral);
  pnlPages->addWidget(pnlFile);
  pnlPages->addWidget(pnlColorization);

  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  btnOK = MakeDialogButton(this, QStringLiteral("OK"), "btnOK", true);
  btnCancel = MakeDialogButton(this, tr("Отмена"), "btnCancel");
  btnHelp = MakeDialogButton(this, tr("Помощь"), "btnHelp");
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    OpenHelpPage(this, QString::fromLatin1(HelpPage(InterfaceLanguage())),
                 QStringLiteral("options"));
  });
  // F1 as in the main window, here for this dialog's own section.
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, btnHelp,
          &QPushButton::click);

  auto* top = new QHBoxLayout;
  top->addWidget(trlOptions);
  top->addWidget(pnlPages, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(8, 8, 8, 8);
  main->addLayout(top, 1);
  main->addSpacing(6);
  main->addWidget(bevel);
  main->addLayout(buttons);

  connect(trlOptions, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    // The item is null when the list loses its current one; the shown page then stays.
    if (item) ShowPage(item->data(Qt::UserRole).toInt());
  });
  // toggled rather than clicked, so that a choice made by loading also updates which fields are
  // enabled.
  connect(rbFast, &QRadioButton::toggled, this, [this] { rbFastClick(); });
  connect(rbSlow, &QRadioButton::toggled, this, [this] { rbFastClick(); });
  connect(tbJPEGQ, &QSlider::valueChanged, this, [this] { tbJPEGQChange(); });
  connect(btnClearMRU, &QPushButton::clicked, this, [this] { btnClearMRUClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { OKClicked(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    // The dialog object outlives its closing and the readers go by the controls, so abandoned
    // edits are replaced by the file's values.
    FormCreate();
    reject();
  });
  // Every number edit of the table gets the exit check.
  for (const TOptionControl& c : kControls)
    if (auto* edit = findChild<QLineEdit*>(QLatin1String(c.Name))) edit->installEventFilter(this);

  // The design state that loading replaces.
  tbJPEGQ->setValue(85);
  // Called directly as well, because setValue emits valueChanged only for a value that differs.
  tbJPEGQChange();
  rbSlow->setChecked(true);
  rbFastClick();
  // After the connections, so that loaded values also reach the quality label and the enabled
  // states.
  FormCreate();
  // A fixed dialog border, sized once for the largest page so that no page change resizes it.
  setFixedSize(sizeHint());
}

TfrmOptions::~TfrmOptions() {
  if (frmOptions == this) frmOptions = nullptr;
}

QString TfrmOptions::IniPath() const {
  return iniPath_.isEmpty() ? SettingsFilePath() : iniPath_;
}

// Loads the file into the controls. It runs at construction and again on the Cancel button, so it
// must overwrite whatever the user left there.
void TfrmOptions::FormCreate() {
  const TIniFile ini(IniPath().toStdString());
  // Without a language of its own in the file, the system's.
  loadedLanguage_ = StoredLanguage(ini).value_or(kSystemChoice);
  // StoredLanguage returns codes in the same spelling as the items' data, so a stored "English" or
  // "Russian" choice is found whatever form the file used.
  cbLanguage->setCurrentIndex(cbLanguage->findData(QString::fromStdString(loadedLanguage_)));
  for (const TOptionControl& c : kControls) {
    QWidget* control = findChild<QWidget*>(QLatin1String(c.Name));
    if (c.SecondName) {
      auto* first = static_cast<QRadioButton*>(control);
      auto* second = findChild<QRadioButton*>(QLatin1String(c.SecondName));
      if (c.Setting.IsText()) {
        // Folded to lower case, so "RGB" in the file matches the table's "rgb".
        const std::string value =
            QString::fromStdString(ReadSettingText(ini, c.Setting)).toLower().toStdString();
        // Both are cleared first; otherwise, on a reload, an unknown text would leave the previous
        // choice checked.
        UncheckBoth(first, second);
        if (value == c.FirstValue) first->setChecked(true);
        if (value == c.SecondValue) second->setChecked(true);
      } else {
        // For the method a value of 0 equals the table's "0" and checks rbFast; 1, 7 or another
        // number checks rbSlow.
        const bool isFirst = std::to_string(ReadSetting(ini, c.Setting)) == c.FirstValue;
        (isFirst ? first : second)->setChecked(true);
      }
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      // setText bypasses the validator, so a number longer than the typing limit appears whole.
      edit->setText(QString::number(ReadSetting(ini, c.Setting)));
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
      box->setChecked(ReadSetting(ini, c.Setting) != 0);
    } else if (auto* slider = qobject_cast<QSlider*>(control)) {
      // A value outside the slider goes to the nearest end: 250 becomes 100.
      slider->setValue(
          std::clamp(ReadSetting(ini, c.Setting), slider->minimum(), slider->maximum()));
    }
  }
}

// Saves the controls to the file. Exceptions are left to OKClicked, which shows them to the user.
void TfrmOptions::btnOKClick() {
  TIniFile ini(IniPath().toStdString());
  // One load and one save: the file gets all twelve keys or, when the write fails, none.
  // The language is written only when the user changed the choice.
  const std::string language = LanguageChoice();
  ini.Update([&](TIniText& t) {
    for (const TOptionControl& c : kControls) {
      const QWidget* control = findChild<QWidget*>(QLatin1String(c.Name));
      if (c.SecondName) {
        // With neither button checked this is false and the second value is written. A palette
        // text the table does not know is therefore replaced by "rgb" on OK.
        const bool first = static_cast<const QRadioButton*>(control)->isChecked();
        WriteSetting(t, c.Setting, first ? c.FirstValue : c.SecondValue);
      } else if (auto* edit = qobject_cast<const QLineEdit*>(control)) {
        // Pressing Enter can bring the dialog here without the exit check, so a text that is no
        // number is replaced by the default at this point.
        WriteSetting(t, c.Setting, EditInt(edit, c.Setting.Default));
      } else if (auto* box = qobject_cast<const QCheckBox*>(control)) {
        WriteSetting(t, c.Setting, box->isChecked() ? 1 : 0);
      } else if (auto* slider = qobject_cast<const QSlider*>(control)) {
        WriteSetting(t, c.Setting, slider->value());
      }
    }
    // A file without a language entry keeps none as long as the choice stays on the system's
    // language.
    if (language != loadedLanguage_) t.SetValue(kLanguageSection, kLanguageKey, language);
  });
  // Reached only when the update did not throw; after a failure the choice still counts as changed
  // and the next OK tries it again.
  loadedLanguage_ = language;
}

// Turns the file's text into the spelling the combo box uses. A text that is neither the system
// choice nor a known code gives nullopt, which FormCreate treats as the system choice.
std::optional<std::string> TfrmOptions::StoredLanguage(const TIniFile& ini) {
  const std::string text = ini.ReadString(kLanguageSection, kLanguageKey, "");
  if (IsSystemChoice(text)) return kSystemChoice;
  if (const auto stored = LanguageFromCode(text)) return LanguageCode(*stored);
  return std::nullopt;
}

// Returns an empty string when no item is current.
std::string TfrmOptions::LanguageChoice() const {
  return cbLanguage->currentData().toString().toStdString();
}

void TfrmOptions::OKClicked() {
  // The dialog closes with OK whether or not the file took the values.
  accept();
  // Under exec() the caller resumes only after this slot returns, thus after the save. Slots
  // connected to accepted() have already run by now and cannot count on the file.
  try {
    btnOKClick();
  } catch (const std::exception& e) {
    // Parented to the dialog's own parent, because accept() has already hidden this window.
    QMessageBox::critical(parentWidget(), QCoreApplication::applicationName(),
                          QString::fromUtf8(e.what()));
  }
}

// Searches by the "Tag" property, so the order of pages in the stack does not matter; an unknown
// number leaves the current page.
void TfrmOptions::ShowPage(int Tag) {
  for (int i = 0; i < pnlPages->count(); ++i) {
    QWidget* page = pnlPages->widget(i);
    if (page->property("Tag").toInt() == Tag) pnlPages->setCurrentWidget(page);
  }
}

// Serves the number edits of the whole table. A text that converts is kept even if the number is
// unusual; one that does not is replaced by the setting's default.
void TfrmOptions::edtBlendFactorExit(QLineEdit* Sender) {
  std::int32_t v = 0;
  if (!TryStrToInt(Sender->text().toStdString(), v))
    Sender->setText(EditDefault(Sender->objectName()));
}

// Enables the fields of the chosen method and greys out the other's. Disabled fields keep their
// values, and OK still writes them.
void TfrmOptions::rbFastClick() {
  const bool fast = rbFast->isChecked();
  edtBlendFactor->setEnabled(fast);
  edtRelevenceFactor->setEnabled(fast);
  chkDenoise->setEnabled(fast);
  edtBlockSize->setEnabled(!fast);
  pnlWeights->setEnabled(!fast);
}

void TfrmOptions::tbJPEGQChange() {
  lblJPEGQ->setText(QString::number(tbJPEGQ->value()));
}

void TfrmOptions::btnClearMRUClick() {
  // Runs at the click, not at OK, so Cancel does not take it back. Without a handler the button
  // does nothing.
  if (OnClearRecentFiles) OnClearRecentFiles();
}

void TfrmOptions::showEvent(QShowEvent* event) {
  // Each showing starts on the General page.
  trlOptions->setCurrentRow(0);
  // Called directly too, since the list signals nothing when row 0 is already current.
  ShowPage(0);
  QDialog::showEvent(event);
}

bool TfrmOptions::eventFilter(QObject* watched, QEvent* event) {
  // OK by the Enter key leaves the text as it is: that is no move to another control.
  if (IsEditExit(event)) edtBlendFactorExit(static_cast<QLineEdit*>(watched));
  // The base class gets the event in either case, so the edit still sees its own focus change.
  return QDialog::eventFilter(watched, event);
}

// False also when neither button is checked, which agrees with the "rgb" that OK writes then.
bool TfrmOptions::PaletteIsHS() const {
  return rbHS->isChecked();
}
bool TfrmOptions::UseUndoCompression() const {
  return chkUndoCompr->isChecked();
}
std::int64_t TfrmOptions::MaxUndoMemBytes() const {
  // Widened before multiplying: from 2048 megabytes on, the product no longer fits a signed 32-bit
  // integer.
  return std::int64_t(EditInt(edtUndoMem, settings::MaxUndoMem.Default)) * 1048576;
}
bool TfrmOptions::ConfirmClose() const {
  return chkConfirmClose->isChecked();
}
int TfrmOptions::MRUCount() const {
  // Falls back to the default while the field holds no number, so this reader does not throw for a
  // bad text.
  return EditInt(edtMRU, settings::MRUNo.Default);
}
int TfrmOptions::JPEGQuality() const {
  return tbJPEGQ->value();
}
bool TfrmOptions::FastMethod() const {
  return rbFast->isChecked();
}
bool TfrmOptions::Denoise() const {
  return chkDenoise->isChecked();
}
// The value is parsed as a whole number and only then widened to double, so a fraction in the
// field throws like any other bad text.
double TfrmOptions::BlendFactor() const {
  return EditIntOrThrow(edtBlendFactor);
}
int TfrmOptions::RelevanceFactor() const {
  return EditIntOrThrow(edtRelevenceFactor);
}
// Throws EOptionConvertError for a text that is no number, so callers have to be ready for it.
int TfrmOptions::BlockSize() const {
  return EditIntOrThrow(edtBlockSize);
}
std::string TfrmOptions::SlowWeights() const {
  // As OK writes it: a file value other than the two checks neither button.
  return rbWeightsPaper->isChecked() ? "paper" : "published";
}
