// The composer window: layout for a banner size, composing off the UI thread, the saved bytes,
// cancelling and closing.
#include "app/composer_window.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>
#include <utility>

#include "app/banner_texts.h"
#include "app/main_window.h"
#include "app/picture_control.h"
#include "app/screen_fit.h"
#include "app_test_support.h"
#include "banner/ad_targets.h"
#include "banner/banner_check.h"
#include "cli/cli.h"

using namespace zazav;

namespace {

int ThreadCount() {
  return static_cast<int>(
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The thread count once threads that are still winding down (a stopped painter, a joined worker)
// have gone: the count has stayed the same for 300 ms, or 10 s have passed.
int SettledThreadCount() {
  int count = ThreadCount();
  QElapsedTimer total, steady;
  total.start();
  steady.start();
  while (steady.elapsed() < 300 && total.elapsed() < 10000) {
    QTest::qWait(20);
    const int now = ThreadCount();
    if (now != count) {
      count = now;
      steady.restart();
    }
  }
  return count;
}

TImageSlotList SlotsOf(const QStringList& files) {
  TImageSlotList slots;
  for (const QString& f : files) slots.push_back(TImageSlot::Load(f.toStdString()));
  return slots;
}

TBannerSettings Banner(int width, int height, int delay) {
  TBannerSettings s;
  s.Width = width;
  s.Height = height;
  s.DelayTenths = delay;
  return s;
}

}  // namespace

class ComposerWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { TDialogScript::Install(); }

  void layoutFollowsTheBannerSize() {
    QTemporaryDir dir;
    const TImageSlotList slots = SlotsOf(WriteTestBitmaps(dir, 1));
    struct Case {
      int width, height;
    };
    for (const Case c : {Case{90, 90}, Case{130, 130}, Case{700, 90}, Case{91, 300}}) {
      TComposerWindow form;
      QCOMPARE(form.windowTitle(), QStringLiteral("완료"));
      form.ShowAndCompose(slots, Banner(c.width, c.height, 3));
      QVERIFY(AvailableArea(form).contains(form.geometry()));
      const int w = c.width + 24;
      // A window too narrow for its caption has the size line under the save button.
      const bool narrow = w < 300;
      const int buttons = narrow ? 49 + 14 : 49;
      const int h = c.height + 24 + buttons;
      QCOMPARE(form.size(), QSize(w, h));
      QCOMPARE(form.minimumSize(), form.maximumSize());
      QCOMPARE(form.findChild<QFrame*>("PreviewPanel")->geometry(), QRect(0, 0, w, h - buttons));
      const QWidget* panel = form.findChild<QFrame*>("PreviewPanel");
      QCOMPARE(QRect(form.Preview()->mapTo(panel, QPoint(0, 0)), form.Preview()->size()),
               QRect(12, 12, c.width, c.height));
      QCOMPARE(form.Preview()->Surface().Width(), c.width);
      QCOMPARE(form.findChild<QFrame*>("ButtonPanel")->geometry(),
               QRect(0, h - buttons, w, buttons));
      const auto* line = form.findChild<QLabel*>("SizeLine");
      QCOMPARE(line->isVisible(), narrow);
      QCOMPARE(line->geometry(), QRect(0, 43, w, 14));
      const auto* save = form.findChild<QPushButton*>("SaveButton");
      QCOMPARE(save->geometry(), QRect((w - 81) / 2, 8, 81, 33));
      QCOMPARE(save->text(), QStringLiteral("저 장"));
      QVERIFY(!save->isEnabled());  // while composing
      QTRY_VERIFY_WITH_TIMEOUT(!form.Composing(), kPatience);
      QVERIFY(save->isEnabled());
      QVERIFY(form.windowTitle().startsWith(QStringLiteral("완료 (")));
      QCOMPARE(line->text(), form.BannerLine());
    }
  }

  void finishButtonSizesAndShowsTheComposer() {
    QTemporaryDir dir;
    TMainWindow main;
    TComposerWindow composer;
    main.SetComposer(&composer);
    QVERIFY(main.LoadImageFile(WriteTestBitmaps(dir, 1)[0]));
    auto* combo = main.findChild<QComboBox*>("SizeChoice");
    combo->setCurrentIndex(1);
    Q_EMIT combo->activated(1);
    QTest::mouseClick(main.findChild<QPushButton*>("FinishButton"), Qt::LeftButton);
    QVERIFY(composer.isVisible());
    QCOMPARE(composer.size(), QSize(114, 163 + 14));  // with the size line
    QTRY_VERIFY_WITH_TIMEOUT(!composer.Composing(), kPatience);
  }

  void savedBannerEqualsTheCommandLine() {
    QTemporaryDir dir;
    const QStringList files = SamplePictures();
    QVERIFY(files.size() >= 3);
    TComposerWindow form;
    form.ShowAndCompose(SlotsOf(files), Banner(120, 95, 7));
    QTRY_VERIFY_WITH_TIMEOUT(!form.Composing(), kPatience);
    QVERIFY(form.FramesShown() >= 1);  // frames were shown while they were being made
    QVERIFY(form.Preview()->Animation() != nullptr);
    QCOMPARE(form.Preview()->Animation()->Frames().Count(), files.size());
    // The painter plays it: frames go on being painted onto the preview.
    QTRY_VERIFY_WITH_TIMEOUT(form.Preview()->FramesPainted() > files.size(), kPatience);

    const QString saved = dir.filePath("banner.gif");
    TDialogScript::Current().SaveAnswer = saved;
    QTest::mouseClick(form.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    QCOMPARE(TDialogScript::Current().SaveSuffix, QStringLiteral("gif"));
    QCOMPARE(TDialogScript::Current().SaveFilter, QStringLiteral("GIF 그림 (*.gif)"));
    QVERIFY(!form.isVisible());

    const QString cliOut = dir.filePath("cli.gif");
    std::vector<std::string> args{"compose",           "--size", "120x95", "--delay", "7", "-o",
                                  cliOut.toStdString()};
    for (const QString& f : files) args.push_back(f.toStdString());
    std::ostringstream out, err;
    QCOMPARE(RunCli(args, out, err, false), 0);
    const std::vector<uint8_t> expected = FileBytes(cliOut);
    QVERIFY(!expected.empty());
    QVERIFY(FileBytes(saved) == expected);
    QCOMPARE(form.windowTitle(),
             TComposerWindow::CaptionForSize(static_cast<int64_t>(expected.size())));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no temporary file left
  }

  // Cancelling the file dialog returns to the window with its banner; saving then writes it.
  void cancelledSaveKeepsTheBanner() {
    QTemporaryDir dir;
    TComposerWindow form;
    form.ShowAndCompose(SlotsOf(WriteTestBitmaps(dir, 2)), Banner(90, 90, 3));
    QTRY_VERIFY_WITH_TIMEOUT(!form.Composing(), kPatience);
    const std::vector<uint8_t> made = form.BannerBytes();
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    TDialogScript& script = TDialogScript::Current();
    script.SaveAnswer.clear();
    QTest::mouseClick(form.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    QCOMPARE(script.SaveCalls, 1);
    QVERIFY(form.isVisible());
    QVERIFY(form.UnsavedBanner());
    QVERIFY(form.BannerBytes() == made);
    QVERIFY(form.findChild<QPushButton*>("SaveButton")->isEnabled());
    QVERIFY(form.Preview()->Animation() != nullptr);  // still playing
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
    QVERIFY(script.SaveQuestions.isEmpty());

    script.SaveAnswer = dir.filePath("banner.gif");
    QTest::mouseClick(form.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QVERIFY(FileBytes(script.SaveAnswer) == made);
    QVERIFY(script.SaveQuestions.isEmpty());  // saved: closing asks nothing
  }

  // A target and two extra sizes: the check of all three is shown before the file dialog, and
  // saving writes one file a size beside the name chosen, each within the target's rules and
  // byte for byte what the command line writes for that size and target.
  void extraSizesUnderATargetSaveOneCheckedFileEach() {
    QTemporaryDir dir;
    const QStringList files = WriteTestBitmaps(dir, 3);
    TComposerWindow form;
    TBannerOutputs outputs;
    outputs.Target = TAdTarget::atGoogleAds;
    outputs.ExtraSizes = {{300, 250}, {320, 50}, {130, 130}};  // the main size is made once
    form.ShowAndCompose(SlotsOf(files), Banner(130, 130, 3), outputs);
    QTRY_VERIFY_WITH_TIMEOUT(!form.Composing(), kPatience);
    QCOMPARE(form.ExtraBanners().size(), size_t{2});

    TDialogScript& script = TDialogScript::Current();
    script.ReportAnswer = false;  // 취소 on the check: nothing asked or written, banner kept
    QTest::mouseClick(form.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    QCOMPARE(script.Reports.size(), 1);
    QCOMPARE(script.SaveCalls, 0);
    QVERIFY(form.isVisible() && form.UnsavedBanner());
    const QString report = script.Reports[0];
    for (const char* size : {"130x130: 통과", "300x250: 통과", "320x50: 통과"}) {
      QVERIFY2(report.contains(QString::fromUtf8(size)), qPrintable(report));
    }
    QVERIFY2(report.contains(QStringLiteral("Google Ads")), qPrintable(report));
    QVERIFY2(!report.contains(QStringLiteral("✗")), qPrintable(report));

    script.ReportAnswer = true;
    script.SaveAnswer = dir.filePath("campaign.gif");
    QTest::mouseClick(form.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QVERIFY(!QFileInfo::exists(script.SaveAnswer));
    for (const char* size : {"130x130", "300x250", "320x50"}) {
      const QString saved = dir.filePath(QStringLiteral("campaign-%1.gif").arg(size));
      const QString cliOut = dir.filePath(QStringLiteral("cli-%1.gif").arg(size));
      std::vector<std::string> args{"compose",  "--size",     size, "--delay",           "3",
                                    "--target", "google-ads", "-o", cliOut.toStdString()};
      for (const QString& f : files) args.push_back(f.toStdString());
      std::ostringstream out, err;
      QCOMPARE(RunCli(args, out, err, false), 0);
      QVERIFY2(FileBytes(saved) == FileBytes(cliOut), size);
      const TBannerMeasures m = MeasureBannerBytes(FileBytes(saved));
      QVERIFY(CheckPasses(CheckBanner(m, AdTargetRules(TAdTarget::atGoogleAds))));
    }
  }

  // A failed rule is listed first and marked, in the window's words.
  void checkListsFailedRulesFirst() {
    TBannerMeasures m;
    m.FileBytes = 200000;
    m.Width = 300;
    m.Height = 250;
    m.Frames = 40;
    m.LoopCentis = 1200;
    m.Plays = 0;  // forever
    m.ShortestDelayCentis = 30;
    const QString text = CheckReportText(QStringLiteral("300x250"), m,
                                         CheckBanner(m, AdTargetRules(TAdTarget::atGoogleAds)));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines[0], QStringLiteral("300x250: 규칙 위반"));
    QCOMPARE(lines[1], QStringLiteral("  ✗ 파일 크기: 200.0 KB (150.0 KB 이하)"));
    QCOMPARE(lines[2], QStringLiteral("  ✗ 전체 재생 시간: 무한 (30초 이하)"));
    QVERIFY(lines[3].startsWith(QStringLiteral("  ✓ ")));
    QVERIFY2(
        text.contains(QStringLiteral("✓ 가장 빠른 프레임: 초당 3.3프레임 (초당 5프레임 미만)")),
        qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("· 프레임 수: 40장")), qPrintable(text));
  }

  // Closing with an unsaved banner asks: 저장 saves and closes once written, 저장 안 함 lets the
  // banner go, 취소 (or a cancelled file dialog) keeps the window and its banner.
  void closingAnUnsavedBannerAsks() {
    QTemporaryDir dir;
    const TImageSlotList slots = SlotsOf(WriteTestBitmaps(dir, 1));
    TDialogScript& script = TDialogScript::Current();
    struct Case {
      TSaveAnswer answer;
      const char* file;  // the file dialog's answer
      bool closes, kept;
    };
    const Case cases[] = {{TSaveAnswer::Cancel, "", false, true},
                          {TSaveAnswer::Save, "", false, true},
                          {TSaveAnswer::Save, "saved.gif", true, true},
                          {TSaveAnswer::DontSave, "", true, false}};
    for (const Case& c : cases) {
      TComposerWindow form;
      form.ShowAndCompose(slots, Banner(90, 90, 3));
      QTRY_VERIFY_WITH_TIMEOUT(!form.Composing(), kPatience);
      const std::vector<uint8_t> made = form.BannerBytes();
      script.SaveQuestions.clear();
      script.SaveQuestionAnswer = c.answer;
      script.SaveAnswer = *c.file != 0 ? dir.filePath(QString::fromUtf8(c.file)) : QString();
      QCOMPARE(form.close(), c.closes);
      QCOMPARE(script.SaveQuestions.size(), 1);
      QVERIFY(script.SaveQuestions[0].startsWith(QStringLiteral("배너를 저장하지 않았습니다")));
      QCOMPARE(form.isVisible(), !c.closes);
      QCOMPARE(form.BannerBytes() == made, c.kept);
      QCOMPARE(form.UnsavedBanner(), !c.closes);
      if (*c.file != 0) QVERIFY(FileBytes(script.SaveAnswer) == made);
      // Closing while composing has nothing to ask about.
      form.ShowAndCompose(slots, Banner(90, 90, 3));
      QVERIFY(form.close());
      QCOMPARE(script.SaveQuestions.size(), 1);
    }
  }

  void failedSaveKeepsTheWindowOpen() {
    QTemporaryDir dir;
    TComposerWindow form;
    form.ShowAndCompose(SlotsOf(WriteTestBitmaps(dir, 1)), Banner(90, 90, 3));
    QTRY_VERIFY_WITH_TIMEOUT(!form.Composing(), kPatience);
    TDialogScript::Current().SaveAnswer = dir.filePath("no/such/folder/banner.gif");
    QTest::mouseClick(form.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    QVERIFY(form.isVisible());
    QCOMPARE(TDialogScript::Current().Messages.size(), 1);
    QVERIFY(!QFile::exists(dir.filePath("no")));
  }

  void closingWhileComposingLeavesNoThread() {
    QTemporaryDir dir;
    const TImageSlotList slots = SlotsOf(WriteTestBitmaps(dir, 40, 200));
    TComposerWindow form;
    // A whole composition first: it starts whatever the platform starts once.
    form.ShowAndCompose(slots, Banner(999, 999, 3));
    QTRY_VERIFY_WITH_TIMEOUT(!form.Composing(), 120000);
    QVERIFY(!form.BannerBytes().empty());
    QCOMPARE(form.FramesMade(), 40);
    form.close();
    const int baseline = SettledThreadCount();

    form.ShowAndCompose(slots, Banner(999, 999, 3));
    QVERIFY(form.Composing());
    QVERIFY(ThreadCount() > baseline);
    // Closed as soon as the first frame is made (no events needed for that).
    for (int waited = 0; form.FramesMade() < 1 && waited < 120000; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QVERIFY(form.FramesMade() >= 1);
    form.close();
    QVERIFY(!form.Composing());
    QVERIFY(form.BannerBytes().empty());
    QVERIFY(form.Preview()->Animation() == nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(ThreadCount(), baseline, 120000);
    // The composition was stopped, not left to finish in the background: its threads are gone
    // and it never made its last frames (each of 999 x 999 takes far longer than the close).
    QVERIFY2(form.FramesMade() < 40, qPrintable(QString::number(form.FramesMade())));
    // Once the stopped composition has told its end, the caption still says nothing of it.
    QTRY_VERIFY_WITH_TIMEOUT(!form.WindingDown(), kPatience);
    QCOMPARE(form.windowTitle(), QStringLiteral("완료"));
    QVERIFY(TDialogScript::Current().Messages.isEmpty());  // a cancel is not an error
  }

  // A banner larger than the screen: the window stays inside the available area with the save
  // button in view, and the preview scrolls over the banner at its own size.
  void staysOnASmallScreen() {
    QTemporaryDir dir;
    const TImageSlotList slots = SlotsOf(WriteTestBitmaps(dir, 1));
    TComposerWindow form;
    const QRect area = AvailableArea(form);
    struct Case {
      int width, height;
    };
    const Case cases[] = {{999, 999}, {999, 90}, {90, 999}};
    for (const Case c : cases) {
      // Only cases that do not fit say anything here.
      QVERIFY(c.width + 24 > area.width() || c.height + 73 > area.height());
      form.ShowAndCompose(slots, Banner(c.width, c.height, 3));
      QVERIFY2(area.contains(form.frameGeometry()),
               qPrintable(QStringLiteral("%5,%6 %7x%8: %1,%2 %3x%4")
                              .arg(area.x())
                              .arg(area.y())
                              .arg(area.width())
                              .arg(area.height())
                              .arg(form.frameGeometry().x())
                              .arg(form.frameGeometry().y())
                              .arg(form.frameGeometry().width())
                              .arg(form.frameGeometry().height())));
      const auto* save = form.findChild<QPushButton*>("SaveButton");
      QVERIFY(form.rect().contains(QRect(save->mapTo(&form, QPoint(0, 0)), save->size())));
      QCOMPARE(form.Preview()->size(), QSize(c.width, c.height));
      const auto* scroller = form.findChild<QScrollArea*>("PreviewScroller");
      QCOMPARE(scroller->horizontalScrollBar()->isVisible(), c.width + 24 > area.width());
      QCOMPARE(scroller->verticalScrollBar()->isVisible(), c.height + 73 > area.height());
      QTRY_VERIFY_WITH_TIMEOUT(!form.Composing(), kPatience);
      QCOMPARE(form.Preview()->Surface().Width(), c.width);  // never scaled
    }
  }

  // Under a window manager, the first composer as large as the screen allows lies wholly on it,
  // frame included, although its own frame is drawn only some time after it is shown.
  void firstComposerFrameLiesOnTheScreen() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
      QSKIP("needs an X display with a window manager (the composer_window_openbox test)");
    }
    QTemporaryDir dir;
    TMainWindow main;
    TComposerWindow composer;
    main.SetComposer(&composer);
    main.show();
    // The frame the window manager draws, once it has drawn it around the main window.
    QTRY_VERIFY_WITH_TIMEOUT(main.frameGeometry() != main.geometry(), kPatience);
    composer.ShowAndCompose(SlotsOf(WriteTestBitmaps(dir, 1)), Banner(999, 999, 3));
    QTRY_VERIFY_WITH_TIMEOUT(composer.frameGeometry() != composer.geometry(), kPatience);
    const QRect area = AvailableArea(composer);
    const QRect frame = composer.frameGeometry();
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())
                                                  .arg(area.width())
                                                  .arg(area.height())));
    QCOMPARE(frame.height(), area.height());  // as tall as the screen allows
    QTRY_VERIFY_WITH_TIMEOUT(!composer.Composing(), kPatience);
  }

  // The caption counts the frames while they are made, then gives the size.
  void captionFollowsTheComposition() {
    QTemporaryDir dir;
    const TImageSlotList slots = SlotsOf(WriteTestBitmaps(dir, 6));
    TComposerWindow form;
    QStringList captions;
    connect(&form, &QWidget::windowTitleChanged, [&](const QString& t) { captions << t; });
    form.ShowAndCompose(slots, Banner(200, 200, 3));
    QTRY_VERIFY_WITH_TIMEOUT(!form.Composing(), kPatience);
    QVERIFY2(captions.size() >= 2, qPrintable(captions.join('|')));
    QCOMPARE(captions.first(), QStringLiteral("만드는 중 0/6"));
    QCOMPARE(captions.last(),
             TComposerWindow::CaptionForSize(static_cast<int64_t>(form.BannerBytes().size())));
    int last = 0;
    for (const QString& c : captions.mid(1, captions.size() - 2)) {
      const QRegularExpressionMatch m =
          QRegularExpression(QStringLiteral("^만드는 중 ([1-6])/6$")).match(c);
      QVERIFY2(m.hasMatch() || c == QStringLiteral("완료"), qPrintable(c));
      if (!m.hasMatch()) continue;
      QVERIFY(m.captured(1).toInt() > last);
      last = m.captured(1).toInt();
    }
  }

  // Under a size budget the caption follows the search's attempts as well.
  void captionFollowsTheSearch() {
    QTemporaryDir dir;
    const TImageSlotList slots = SlotsOf(WriteTestBitmaps(dir, 6));
    TComposerWindow form;
    TBannerSettings settings = Banner(200, 200, 3);
    form.ShowAndCompose(slots, settings);
    QTRY_VERIFY_WITH_TIMEOUT(!form.Composing(), kPatience);
    settings.MaxBytes = static_cast<int64_t>(form.BannerBytes().size() / 2);
    QStringList captions;
    connect(&form, &QWidget::windowTitleChanged, [&](const QString& t) { captions << t; });
    form.ShowAndCompose(slots, settings);
    QTRY_VERIFY_WITH_TIMEOUT(!form.Composing(), kPatience);
    const QRegularExpression search(
        QStringLiteral("^크기 맞추는 중 \\(시도 [1-9][0-9]*\\) [0-6]/6$"));
    QVERIFY2(std::any_of(captions.begin(), captions.end(),
                         [&](const QString& c) { return search.match(c).hasMatch(); }),
             qPrintable(captions.join('|')));
  }

  void returnAndCtrlSSave() {
    QTemporaryDir dir;
    const TImageSlotList slots = SlotsOf(WriteTestBitmaps(dir, 1));
    TComposerWindow form;
    TDialogScript& script = TDialogScript::Current();
    script.SaveAnswer = dir.filePath("banner.gif");
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_S, Qt::ControlModifier}, std::pair{Qt::Key_Return, Qt::NoModifier}}) {
      script.SaveCalls = 0;
      // Active before the composition starts: from then on nothing runs the event loop until the
      // key is sent, so the composition's end cannot come first, however quick it is.
      form.show();
      form.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&form, kPatience));
      form.ShowAndCompose(slots, Banner(90, 90, 3));
      QVERIFY(form.Composing());
      QTest::keyClick(&form, key, modifiers);
      QCOMPARE(script.SaveCalls, 0);  // not while composing
      QTRY_VERIFY_WITH_TIMEOUT(!form.Composing(), kPatience);
      QTest::keyClick(&form, key, modifiers);
      QCOMPARE(script.SaveCalls, 1);
      QVERIFY(!form.isVisible());
    }
  }

  // Closing the main window asks about an unsaved banner only while the composer still holds it;
  // the main window's hint line tells the banner's size and colours meanwhile.
  void unsavedBannerIsAskedAbout() {
    QTemporaryDir dir;
    TMainWindow main;
    TComposerWindow composer;
    main.SetComposer(&composer);
    main.show();
    const auto* hint = main.findChild<QLabel*>("HintLabel");
    const QString hintText = hint->text();
    TDialogScript& script = TDialogScript::Current();
    QVERIFY(main.close());  // nothing composed: no question
    QVERIFY(script.Questions.isEmpty());
    const QString picture = WriteTestBitmaps(dir, 1)[0];
    const auto compose = [&] {  // closing the main window let its pictures go
      main.show();
      QVERIFY(main.LoadImageFile(picture));
      QTest::mouseClick(main.findChild<QPushButton*>("FinishButton"), Qt::LeftButton);
      QTRY_VERIFY_WITH_TIMEOUT(!composer.Composing(), kPatience);
      QVERIFY(composer.UnsavedBanner());
    };
    compose();
    QCOMPARE(hint->text(), QStringLiteral("만든 배너: ") + composer.BannerLine());
    script.AskAnswer = false;
    QVERIFY(!main.close());
    QVERIFY(main.isVisible());
    QCOMPARE(script.Questions.size(), 1);
    QVERIFY(script.Questions[0].startsWith(QStringLiteral("저장하지 않은 배너가 있습니다")));
    // Let go in the composer: nothing is left to ask about.
    script.SaveQuestionAnswer = TSaveAnswer::DontSave;
    QVERIFY(composer.close());
    QVERIFY(composer.BannerBytes().empty());
    QCOMPARE(hint->text(), hintText);
    QVERIFY(main.close());
    QCOMPARE(script.Questions.size(), 1);
    // Once saved, no question.
    compose();
    script.SaveAnswer = dir.filePath("banner.gif");
    QTest::mouseClick(composer.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    QVERIFY(!composer.UnsavedBanner());
    QVERIFY(main.close());
    QCOMPARE(script.Questions.size(), 1);
    // Ending without saving, agreed to in the main window: the composer does not ask again.
    compose();
    script.SaveQuestions.clear();
    script.AskAnswer = true;
    QVERIFY(main.close());
    QCOMPARE(script.Questions.size(), 2);
    QVERIFY(composer.close());
    QVERIFY(script.SaveQuestions.isEmpty());
  }

  // One way of writing sizes (KB and MB of 1000, as the command line's --max-size counts them,
  // rounded to the nearest in the unit shown) and colours per frame, wherever they are shown.
  void sizesAndColoursAreWrittenOneWay() {
    struct SizeCase {
      int64_t bytes;
      const char* text;
    };
    const SizeCase sizes[] = {
        {1, "1 B"},           {999, "999 B"},        {1000, "1.0 KB"},     {50131, "50.1 KB"},
        {50150, "50.2 KB"},   {142349, "142.3 KB"},  {999949, "999.9 KB"}, {999950, "1.00 MB"},
        {5600000, "5.60 MB"}, {12345678, "12.35 MB"}};
    for (const SizeCase& c : sizes) {
      QCOMPARE(FileSizeText(c.bytes), QString::fromUtf8(c.text));
      QCOMPARE(TComposerWindow::CaptionForSize(c.bytes),
               QStringLiteral("완료 (%1)").arg(QString::fromUtf8(c.text)));
    }
    struct ColorCase {
      int colors;
      std::vector<int> frames;
      const char* text;
    };
    const ColorCase colors[] = {
        {256, {}, "256색"}, {128, {32, 128, 64}, "32–128색"}, {64, {64, 64}, "64색"}};
    for (const ColorCase& c : colors) {
      TBannerSettings made;
      made.Colors = c.colors;
      made.FrameColors = c.frames;
      QCOMPARE(ColorCountText(made), QString::fromUtf8(c.text));
    }
  }

  // At the small banner sizes the caption is cut short: the line under the save button and the
  // preview's tooltip tell the size and colours, in the caption's words.
  void sizeIsReadableInANarrowWindow() {
    QTemporaryDir dir;
    const TImageSlotList slots = SlotsOf(WriteTestBitmaps(dir, 2));
    TComposerWindow form;
    QVERIFY(form.BannerLine().isEmpty());
    form.ShowAndCompose(slots, Banner(90, 90, 3));
    QVERIFY(form.Preview()->toolTip().isEmpty());  // nothing finished yet
    QTRY_VERIFY_WITH_TIMEOUT(!form.Composing(), kPatience);
    const QString size = FileSizeText(static_cast<int64_t>(form.BannerBytes().size()));
    QCOMPARE(form.windowTitle(), QStringLiteral("완료 (%1)").arg(size));
    QCOMPARE(form.BannerLine(), size + QStringLiteral(" · 256색"));
    QCOMPARE(form.Preview()->toolTip(), form.BannerLine());
    QCOMPARE(form.findChild<QLabel*>("SizeLine")->text(), form.BannerLine());
    QCOMPARE(form.LastComposition(), QStringLiteral("256색, ") + size);
  }
};

ZAZAV_WINDOW_TEST_MAIN(ComposerWindowTest)
#include "composer_window_test.moc"
