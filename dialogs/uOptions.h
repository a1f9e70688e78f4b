// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The options dialog. Its controls are the program's settings: readers elsewhere take a value
// from the live control at the moment they need it (the typed readers below apply each
// reader's rule for text that is not a whole number).
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class TIniFile;

// An option edit whose text is not a whole number where the reader needs one.
class EOptionConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TfrmOptions : public QDialog {
  Q_OBJECT
 public:
  // iniPath empty: the settings file found by SettingsFilePath() at each load and save.
  explicit TfrmOptions(QWidget* parent = nullptr, const QString& iniPath = QString());
  ~TfrmOptions() override;

  QString IniPath() const;

  // Loads every setting from the file into the controls (also the Cancel button's work).
  void FormCreate();
  // Writes every setting to the file; throws EIniFileException "Unable to write to <path>".
  void btnOKClick();
  void ShowPage(int Tag);
  // The exit check of the five numeric edits: text that is not a whole number becomes the
  // edit's default (its setting's default).
  void edtBlendFactorExit(QLineEdit* Sender);
  void rbFastClick();
  void tbJPEGQChange();
  // Empties the main window's recent-files list through the hook it installs.
  void btnClearMRUClick();
  std::function<void()> OnClearRecentFiles;

  // Typed readers of the live controls.
  bool PaletteIsHS() const;
  bool UseUndoCompression() const;
  std::int64_t MaxUndoMemBytes()
      const;  // edtUndoMem megabytes, its default when not a whole number
  bool ConfirmClose() const;
  int MRUCount() const;  // edtMRU, its default when not a whole number
  int JPEGQuality() const;
  bool FastMethod() const;
  bool Denoise() const;
  // The colorization parameters fail with "'<text>' is not a valid integer value".
  double BlendFactor() const;
  int RelevanceFactor() const;
  int BlockSize() const;
  // The slow method's formula of the neighbour weights, as the settings file names it
  // ("paper" or "published").
  std::string SlowWeights() const;
  // The interface language chosen ("system", "ru" or "en"), which the next start takes.
  std::string LanguageChoice() const;

  QListWidget* trlOptions = nullptr;
  QStackedWidget* pnlPages = nullptr;
  QWidget* pnlGeneral = nullptr;
  QWidget* pnlFile = nullptr;
  QWidget* pnlColorization = nullptr;
  QRadioButton* rbHS = nullptr;
  QRadioButton* rbRGB = nullptr;
  QLineEdit* edtUndoMem = nullptr;
  QCheckBox* chkUndoCompr = nullptr;
  QCheckBox* chkConfirmClose = nullptr;
  QLineEdit* edtMRU = nullptr;
  QPushButton* btnClearMRU = nullptr;
  QSlider* tbJPEGQ = nullptr;
  QLabel* lblJPEGQ = nullptr;
  QRadioButton* rbFast = nullptr;
  QRadioButton* rbSlow = nullptr;
  QLineEdit* edtBlendFactor = nullptr;
  QLineEdit* edtRelevenceFactor = nullptr;
  QCheckBox* chkDenoise = nullptr;
  QLineEdit* edtBlockSize = nullptr;
  QWidget* pnlWeights = nullptr;
  QRadioButton* rbWeightsPaper = nullptr;
  QRadioButton* rbWeightsPublished = nullptr;
  QComboBox* cbLanguage = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OKClicked();
  // The language the settings file holds, if any.
  static std::optional<std::string> StoredLanguage(const TIniFile& ini);
  // The choice as loaded or last written.
  std::string loadedLanguage_;
  QString iniPath_;
};

// The application's options dialog (made at start-up), or null.
extern TfrmOptions* frmOptions;
