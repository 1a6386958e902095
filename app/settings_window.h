// The settings window "배너 설정": how pictures fit the banner, the background colour, the loop
// count, the file size budget, the ad platform whose rules apply and more sizes to save beside
// the main one, with what the last composition needed.
#pragma once

#include <QDialog>
#include <QString>

#include "app/settings_store.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zazav {

class TSettingsWindow : public QDialog {
  Q_OBJECT

 public:
  // Starts from options; lastComposition describes the last composition (empty: none yet).
  TSettingsWindow(const TBannerOptions& options, const QString& lastComposition,
                  QWidget* parent = nullptr);

  // The options as the controls now say.
  TBannerOptions Options() const;

  // The one-line summary the main window shows, e.g. "맞추기 · #ffffff · 2회 반복 · 150 KB 이하".
  static QString Summary(const TBannerOptions& options);
  // A byte count as the windows write a budget: "150 KB", "2 MB", "1500 B".
  static QString BudgetText(int64_t bytes);

  // "배경색": asks for a colour with the colour dialog.
  void PickBackground();

  QComboBox* FitBox() const { return fit_; }
  QPushButton* BackgroundButton() const { return background_; }
  QSpinBox* LoopBox() const { return loop_; }
  QCheckBox* BudgetCheck() const { return budgetOn_; }
  QSpinBox* BudgetBox() const { return budgetKB_; }
  QComboBox* TargetBox() const { return target_; }
  QLineEdit* ExtraSizesBox() const { return extraSizes_; }
  QPushButton* OkButton() const { return ok_; }

 private:
  void ShowBackground();
  // The extra sizes' field turns red and OK is off while the field does not read as sizes.
  void FollowExtraSizes();

  TBannerOptions initial_;
  TColor color_;
  QComboBox* fit_ = nullptr;
  QPushButton* background_ = nullptr;
  QSpinBox* loop_ = nullptr;
  QCheckBox* budgetOn_ = nullptr;
  QSpinBox* budgetKB_ = nullptr;
  QComboBox* target_ = nullptr;
  QLineEdit* extraSizes_ = nullptr;
  QPushButton* ok_ = nullptr;
  QLabel* last_ = nullptr;
};

}  // namespace zazav
