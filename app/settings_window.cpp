/*
 * Builds the banner settings dialog from a TBannerOptions and reads a new TBannerOptions back from
 * its controls. The colour is held in color_ rather than in any control, and PickBackground and
 * ShowBackground keep the button in step with it. The budget is edited in kilobytes but kept in
 * bytes, and initial_ lets Options return the exact starting byte count, or the starting extra
 * sizes, when the user left them alone or typed sizes that do not parse. Summary and BudgetText
 * are static and format options for the main window.
 */
#include "app/settings_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dialogs.h"

namespace zazav {

namespace {

// The budget the window offers when none is set: a common cap of display ads.
constexpr int kSuggestedBudgetKB = 150;
// The budget spin box's upper end, in whole kilobytes of 1000 bytes.
constexpr int kMaxBudgetKB = static_cast<int>(kMaxBannerBytes / 1000);

QString FitName(TBannerFit fit) {
  switch (fit) {
    case TBannerFit::bfContain:
      return TSettingsWindow::tr("맞추기");
    case TBannerFit::bfCover:
      return TSettingsWindow::tr("채우기");
    case TBannerFit::bfStretch:
      break;
  }
  return TSettingsWindow::tr("늘이기");
}

// Kilobytes shown for a budget: rounded up, so the budget shown is never below the one kept.
int BudgetKB(int64_t bytes) {
  // Rounding up is done with +999; for example, 150500 bytes give 151 KB and 1 byte gives 1. The
  // clamp keeps the value inside the spin box's range.
  return static_cast<int>(std::clamp<int64_t>((bytes + 999) / 1000, 1, kMaxBudgetKB));
}

}  // namespace

TSettingsWindow::TSettingsWindow(const TBannerOptions& options, const QString& lastComposition,
                                 QWidget* parent)
    : QDialog(parent), initial_(options), color_(options.Background) {
  setObjectName(QStringLiteral("SettingsWindow"));
  setWindowTitle(tr("배너 설정"));

  fit_ = new QComboBox(this);
  fit_->setObjectName(QStringLiteral("Fit"));
  for (TBannerFit f : {TBannerFit::bfStretch, TBannerFit::bfContain, TBannerFit::bfCover}) {
    fit_->addItem(FitName(f), static_cast<int>(f));
  }
  // The combo box index is taken straight from the enum value, so this depends on the items being
  // added above in the enum's order.
  fit_->setCurrentIndex(static_cast<int>(options.Fit));
  fit_->setToolTip(
      tr("늘이기: 비율을 무시하고 배너를 채웁니다\n"
         "맞추기: 비율을 지키고 남는 곳은 배경색으로 채웁니다\n"
         "채우기: 비율을 지키고 넘치는 곳은 잘라냅니다"));

  background_ = new QPushButton(this);
  background_->setObjectName(QStringLiteral("Background"));
  connect(background_, &QPushButton::clicked, this, [this] { PickBackground(); });
  ShowBackground();

  loop_ = new QSpinBox(this);
  loop_->setObjectName(QStringLiteral("Loop"));
  loop_->setRange(0, kMaxBannerLoopCount);
  loop_->setSpecialValueText(tr("무한 반복"));
  loop_->setSuffix(tr("회 반복"));
  loop_->setValue(options.LoopCount);

  budgetOn_ = new QCheckBox(tr("제한"), this);
  budgetOn_->setObjectName(QStringLiteral("BudgetOn"));
  budgetKB_ = new QSpinBox(this);
  budgetKB_->setObjectName(QStringLiteral("Budget"));
  budgetKB_->setRange(1, kMaxBudgetKB);
  budgetKB_->setSuffix(QStringLiteral(" KB"));
  // With no budget set, the spin box still holds the suggested value, so ticking the box offers
  // 150 KB instead of 1.
  budgetKB_->setValue(options.MaxBytes > 0 ? BudgetKB(options.MaxBytes) : kSuggestedBudgetKB);
  budgetOn_->setChecked(options.MaxBytes > 0);
  budgetKB_->setEnabled(options.MaxBytes > 0);
  // Unticking only disables the spin box and keeps its number, so ticking it again restores the
  // value that was there.
  connect(budgetOn_, &QCheckBox::toggled, budgetKB_, &QWidget::setEnabled);
  auto* budgetRow = new QHBoxLayout();
  budgetRow->addWidget(budgetOn_);
  budgetRow->addWidget(budgetKB_, 1);

  target_ = new QComboBox(this);
  target_->setObjectName(QStringLiteral("Target"));
  target_->addItem(tr("없음"), static_cast<int>(TAdTarget::atNone));
  for (const TAdTargetRules& rules : AdTargets()) {
    target_->addItem(QString::fromLatin1(rules.Title), static_cast<int>(rules.Target));
  }
  // A target that is not in the list gives -1 from findData, and max then selects the first item,
  // which is none.
  target_->setCurrentIndex(std::max(0, target_->findData(static_cast<int>(options.Target))));
  target_->setToolTip(
      tr("Google Ads: 150 KB 이하, 모두 30초 이내, 초당 5프레임 미만\n"
         "IAB: 크기마다 50–250 KB (300x250, 728x90, 160x600: 150 KB)\n"
         "Amazon: 모두 15초 이내, 3회까지 재생\n"
         "저장하기 전에 규칙을 검사해 보여 줍니다"));

  extraSizes_ = new QLineEdit(BannerSizesText(options.ExtraSizes, QStringLiteral(" ")), this);
  extraSizes_->setObjectName(QStringLiteral("ExtraSizes"));
  extraSizes_->setPlaceholderText(tr("예: 300x250 160x600"));
  extraSizes_->setToolTip(
      tr("주 크기와 함께 저장할 크기 (가로x세로, 각 %1–%2 또는 320x50 같은 광고 크기, %3개까지)\n"
         "크기마다 파일 하나: 이름-가로x세로.gif")
          .arg(kMinBannerSide)
          .arg(kMaxBannerSide)
          .arg(kMaxExtraSizes));
  // Each edit checks the field again, so OK is only enabled while the text parses.
  connect(extraSizes_, &QLineEdit::textChanged, this, [this] { FollowExtraSizes(); });

  last_ = new QLabel(lastComposition.isEmpty() ? tr("아직 만든 배너가 없습니다") : lastComposition,
                     this);
  last_->setObjectName(QStringLiteral("LastComposition"));
  last_->setWordWrap(true);

  auto* form = new QFormLayout();
  form->addRow(tr("이미지 맞춤 :"), fit_);
  form->addRow(tr("배경색 :"), background_);
  form->addRow(tr("반복 횟수 :"), loop_);
  form->addRow(tr("파일 크기 :"), budgetRow);
  form->addRow(tr("광고 규칙 :"), target_);
  form->addRow(tr("추가 크기 :"), extraSizes_);
  form->addRow(tr("지난 배너 :"), last_);

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(tr("확인"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("Ok"));
  buttons->addButton(tr("취소"), QDialogButtonBox::RejectRole)
      ->setObjectName(QStringLiteral("Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // The dialog is fixed at its natural size but is never narrower than 300 pixels.
  setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

void TSettingsWindow::FollowExtraSizes() {
  std::vector<TBannerSize> sizes;
  const bool valid = ParseBannerSizes(extraSizes_->text(), sizes);
  extraSizes_->setStyleSheet(valid ? QString() : QStringLiteral("color: red"));
  ok_->setEnabled(valid);
}

TBannerOptions TSettingsWindow::Options() const {
  TBannerOptions o;
  o.Fit = static_cast<TBannerFit>(fit_->currentData().toInt());
  o.Background = color_;
  o.LoopCount = loop_->value();
  o.Target = static_cast<TAdTarget>(target_->currentData().toInt());
  // When the text does not parse, the extra sizes the dialog opened with are returned.
  if (!ParseBannerSizes(extraSizes_->text(), o.ExtraSizes)) o.ExtraSizes = initial_.ExtraSizes;
  // When the box is not ticked, MaxBytes keeps the default of a new TBannerOptions.
  if (budgetOn_->isChecked()) {
    // An untouched budget keeps its exact bytes, which the kilobytes shown may round.
    const bool untouched =
        initial_.MaxBytes > 0 && budgetKB_->value() == BudgetKB(initial_.MaxBytes);
    // For example, a starting budget of 150500 bytes is shown as 151 KB; leaving it at 151 returns
    // 150500, while changing it to 152 returns 152000.
    o.MaxBytes = untouched ? initial_.MaxBytes : int64_t{budgetKB_->value()} * 1000;
  }
  return o;
}

void TSettingsWindow::PickBackground() {
  const QColor picked =
      Dialogs().PickColor(this, QColor(GetRValue(color_), GetGValue(color_), GetBValue(color_)));
  // An invalid colour leaves both the colour and the button unchanged.
  if (!picked.isValid()) return;
  color_ = RGBColor(static_cast<uint8_t>(picked.red()), static_cast<uint8_t>(picked.green()),
                    static_cast<uint8_t>(picked.blue()));
  ShowBackground();
}

void TSettingsWindow::ShowBackground() {
  QPixmap swatch(16, 16);
  swatch.fill(QColor(GetRValue(color_), GetGValue(color_), GetBValue(color_)));
  QPainter frame(&swatch);  // so that a white or grey swatch still shows on the button
  frame.setPen(QColor(96, 96, 96));
  // The rectangle uses a one-pixel pen along the swatch's outer edge, pixels 0 to 15.
  frame.drawRect(0, 0, 15, 15);
  frame.end();
  background_->setIcon(QIcon(swatch));
  background_->setText(ColorText(color_));
}

QString TSettingsWindow::BudgetText(int64_t bytes) {
  // The largest whole unit is chosen; for example, 2000000 gives "2 MB", 1500000 gives "1500 KB"
  // and 1500 gives "1500 B".
  if (bytes >= 1000000 && bytes % 1000000 == 0) {
    return QStringLiteral("%1 MB").arg(bytes / 1000000);
  }
  if (bytes >= 1000 && bytes % 1000 == 0) return QStringLiteral("%1 KB").arg(bytes / 1000);
  return QStringLiteral("%1 B").arg(bytes);
}

QString TSettingsWindow::Summary(const TBannerOptions& options) {
  const QString dot = QStringLiteral(" · ");
  QString text = FitName(options.Fit) + dot + ColorText(options.Background);
  // Under a target the loop count and the budget it sets are its own: only a choice of the
  // user's is shown.
  const bool target = options.Target != TAdTarget::atNone;
  // Under a target, a loop count of 0 is left to the target and omitted; any other count is shown.
  // Without a target, 0 is shown as endless repetition.
  if (!target || options.LoopCount != 0) {
    text +=
        dot + (options.LoopCount == 0 ? tr("무한 반복") : tr("%1회 반복").arg(options.LoopCount));
  }
  if (options.MaxBytes != 0) {
    text += dot + tr("%1 이하").arg(BudgetText(options.MaxBytes));
  } else if (!target) {
    text += dot + tr("크기 제한 없음");
  }
  if (target) text += dot + QString::fromLatin1(AdTargetRules(options.Target).Title);
  if (!options.ExtraSizes.empty()) {
    // Only the number of extra sizes is shown, for example "+2".
    text += dot + tr("+%1 크기").arg(options.ExtraSizes.size());
  }
  return text;
}

}  // namespace zazav
