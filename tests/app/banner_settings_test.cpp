// The banner settings of the windows: the settings file, the settings window, composing with
// them as the command line does, and each picture's place and delay in the thumbnail strip.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <algorithm>
#include <sstream>

#include "app/banner_texts.h"
#include "app/bitmap_image.h"
#include "app/composer_window.h"
#include "app/last_folder.h"
#include "app/main_window.h"
#include "app/picture_control.h"
#include "app/settings_store.h"
#include "app/settings_window.h"
#include "app/thumbnail_grid.h"
#include "app/translations.h"
#include "app_test_support.h"
#include "cli/cli.h"

using namespace zazav;

namespace {

// The bytes replace any earlier content of the file. A failed open records a test failure and
// returns from this helper only, so the calling test keeps running and then fails on its own
// checks.
void WriteText(const QString& path, const QByteArray& text) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// An unreadable or absent file gives an empty array, so a comparison with the expected text fails
// rather than stopping the test.
QByteArray ReadText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture with transparent corners and a soft edge, so the background colour shows.
void WriteTransparentPNG(const QString& path, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The left quarter of the columns and the top fifth of the rows are fully clear, and
      // elsewhere alpha grows by 9 per column up to 255. For 70×40: columns 0–16 and rows 0–7 are
      // clear, column 17 has alpha 153, and from column 29 on (29×9=261) it is opaque.
      const int alpha = (x < width / 4 || y < height / 5) ? 0 : std::min(255, x * 9);
      // Every channel varies with the position so the frames are not flat. For the 70×40 pictures
      // used here, red runs from 200 to 131 and green from 40 to 79; the modulo keeps blue within
      // 0..255.
      image.setPixelColor(x, y, QColor(200 - x, 40 + y, (x * y) % 256, alpha));
    }
  }
  // Writing with the explicit "PNG" format keeps the alpha channel; a failed save fails the test.
  QVERIFY(image.save(path, "PNG"));
}

// Only the file names, in slot order, so order checks do not depend on the temporary folder's
// path.
QStringList Names(const TMainWindow& form) {
  QStringList names;
  for (const auto& slot : form.ImageSlots()) {
    names << QFileInfo(QString::fromStdString(slot->FileName())).fileName();
  }
  return names;
}

// The thumbnail menu that is open, its actions by their text.
QAction* MenuAction(const QString& text) {
  // activePopupWidget is the topmost open popup. The result is null when none is open or when it
  // is not a QMenu, and otherwise the first action whose text matches exactly, including any
  // ellipsis.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (menu == nullptr) return nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

}  // namespace

namespace zazav {
namespace {
// Options of these values, no target and no extra sizes.
TBannerOptions Opts(TBannerFit fit, TColor background, int loop, int64_t maxBytes) {
  // Every field not set here keeps the TBannerOptions default, so these options carry no target
  // and no extra sizes.
  TBannerOptions o;
  o.Fit = fit;
  o.Background = background;
  o.LoopCount = loop;
  o.MaxBytes = maxBytes;
  return o;
}
}  // namespace
}  // namespace zazav

class BannerSettingsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls init before every test function, so the dialog script is installed anew for each
  // one; the tests then set answers on and read records from TDialogScript::Current().
  void init() { TDialogScript::Install(); }

  // Each case writes a settings file and expects the store to read exactly the given values. In
  // every case with invalid lines, all of its keys are invalid, and the case expects the defaults
  // throughout.
  void storeReadsValidValuesAndFallsBackOnOthers() {
    QTemporaryDir dir;
    // The numbered files live in a zazav subfolder, made before any is written.
    QDir().mkpath(dir.filePath("zazav"));
    struct Case {
      const char* file;
      TStoredSettings expected;
    };
    // The fifth case's values, every key of both sections valid.
    TStoredSettings set;
    set.Width = 200;
    set.Height = 95;
    set.DelayTenths = 12;
    set.Options = Opts(TBannerFit::bfCover, RGBColor(0x20, 0xA0, 0xff), 3, 150000);
    set.LastFolder = QStringLiteral("/home/철수/사진");
    // Expected for the empty file and for every file whose keys are all rejected.
    const TStoredSettings defaults;
    // Differs from the defaults only in the target and the extra sizes. The case reads "160X600"
    // with a capital X and a double space as the third size.
    TStoredSettings ad;
    ad.Options.Target = TAdTarget::atIAB;
    ad.Options.ExtraSizes = {{300, 250}, {320, 50}, {160, 600}};
    // Settings that differ from the defaults only in their two sides.
    const auto sized = [](int width, int height) {
      TStoredSettings s;
      s.Width = width;
      s.Height = height;
      return s;
    };
    // Among the rejected values: sides of 89 or 1000 (90 and 999 are taken), fit in capitals or
    // unknown, a background other than # with six hex digits, loop "1e3" or empty, and maxSize
    // negative, too large or with a unit.
    const Case cases[] = {
        {"", defaults},
        // The largest sides, alone and beside the smallest.
        {"[banner]\nsize=999x999\n", sized(999, 999)},
        {"[banner]\nsize=90x999\n", sized(90, 999)},
        {"[banner]\nsize=999x90\n", sized(999, 90)},
        {"[banner]\nsize=200x95\ndelay=12\nfit=cover\nbackground=#20A0ff\nloop=3\n"
         "maxSize=150000\n[dialogs]\nlastFolder=/home/철수/사진\n",
         set},
        {"[banner]\nsize=89x130\ndelay=0\nfit=Cover\nbackground=#fff\nloop=65536\n"
         "maxSize=-5\n",
         defaults},
        {"[banner]\nsize=1000x90\ndelay=100\nfit=tile\nbackground=white\nloop=1e3\n"
         "maxSize=1000000001\n",
         defaults},
        {"[banner]\nsize=130 x 130\ndelay=3,4\nbackground=#12345g\nloop=\nmaxSize=150KB\n",
         defaults},
        {"[banner]\ntarget=iab\nextraSizes=300x250 320x50  160X600\n", ad},
        // Not a target; a size twice, one too small, one not WxH, or a list (commas).
        {"[banner]\ntarget=Google Ads\nextraSizes=300x250 300x250\n", defaults},
        {"[banner]\ntarget=\nextraSizes=300x250 80x80\n", defaults},
        {"[banner]\nextraSizes=300x250 big\n", defaults},
        {"[banner]\nextraSizes=300x250,728x90\n", defaults},
    };
    // Numbers the files, so case 0 writes zazav/0.conf, case 1 writes zazav/1.conf, and so on.
    int n = 0;
    for (const Case& c : cases) {
      // A file of its own each: Qt keeps what it read of a file while its time and size stay.
      const QString path = dir.filePath(QStringLiteral("zazav/%1.conf").arg(n++));
      WriteText(path, c.file);
      // The store is built from the fresh file. On failure, QVERIFY2 prints the file's text, which
      // names the failing case.
      const TSettingsStore store(path);
      QVERIFY2(store.Values() == c.expected, c.file);
    }
  }

  // Save compares the new values with what the file reads as, and it rewrites the file only when
  // they differ.
  void storeWritesOnlyWhatChanged() {
    QTemporaryDir dir;
    const QString path = dir.filePath("zazav.conf");
    // An invalid fit and a comment line; both must survive a save that changes nothing.
    const QByteArray original = "[banner]\nfit=bogus\nloop=2\n; kept as it is\n";
    WriteText(path, original);
    TSettingsStore store(path);
    TStoredSettings v = store.Values();
    store.Save(v);  // nothing changed: the file is not touched, its odd value included
    QCOMPARE(ReadText(path), original);
    v.Options.Fit = TBannerFit::bfStretch;  // the value "bogus" already reads as
    store.Save(v);
    // Still byte for byte the original, the comment line included.
    QCOMPARE(ReadText(path), original);

    // Real changes to the background and the size, so this save writes.
    v.Options.Background = RGBColor(0x20, 0x20, 0x20);
    v.Width = 90;
    v.Height = 90;
    store.Save(v);
    const QString written = QString::fromUtf8(ReadText(path));
    QVERIFY2(written.contains("background=#202020"), qPrintable(written));
    QVERIFY2(written.contains("size=90x90"), qPrintable(written));
    // The delay was never changed, so no delay key is added: only the changed keys appear.
    QVERIFY2(!written.contains("delay="), qPrintable(written));
    // A new store reading the file gets back every value that was saved.
    QVERIFY(TSettingsStore(path).Values() == v);

    // Only the height of a custom size changed (to the largest side): the new size is written.
    v.Height = 999;
    // A change of the height alone still writes the whole size key.
    store.Save(v);
    // The width keeps the 90 written before, beside the new height.
    QCOMPARE(TSettingsStore(path).Values().Width, 90);
    QCOMPARE(TSettingsStore(path).Values().Height, 999);

    // A store in a folder that does not exist yet makes it.
    TSettingsStore fresh(dir.filePath("new/zazav/zazav.conf"));
    TStoredSettings w;
    w.LastFolder = dir.path();
    // Saving creates the absent folders new/zazav on the way to the file.
    fresh.Save(w);
    // fresh.Path() is the path it was built with, read back by a second store.
    QCOMPARE(TSettingsStore(fresh.Path()).Values().LastFolder, dir.path());
  }

  // The default path is XDG_CONFIG_HOME joined with zazav/zazav.conf.
  void defaultPathFollowsXdgConfigHome() {
    QTemporaryDir dir;
    // The variable's old value is kept so it can be put back after the check.
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    QCOMPARE(TSettingsStore::DefaultPath(), dir.filePath("zazav/zazav.conf"));
    qputenv("XDG_CONFIG_HOME", old);
  }

  // From the file through the windows to the saved banner: the bytes of zazav-cli compose with
  // the same options.
  void savedBannerEqualsTheCommandLineWithTheSameSettings() {
    // Settings read from the file reach the composer through the main window, and the saved GIF
    // must equal, byte for byte, what the command line writes from the same options.
    QTemporaryDir dir;
    const QString conf = dir.filePath("zazav.conf");
    // maxSize=0 reads as no limit, the summary's last phrase below.
    WriteText(conf,
              "[banner]\nsize=120x90\ndelay=5\nfit=contain\nbackground=#203040\nloop=2\n"
              "maxSize=0\n");
    // Three sample pictures, a transparent PNG and the same PNG under a .jpg name: five files. The
    // windows and the command line must read the misnamed one alike for the bytes to match.
    QStringList files = SamplePictures().mid(0, 3);
    const QString png = dir.filePath("clear.png");
    WriteTransparentPNG(png, 70, 40);
    files << png;
    const QString misnamed = dir.filePath("phone-export.jpg");  // a PNG under a JPEG name
    QVERIFY(QFile::copy(png, misnamed));
    files << misnamed;

    TSettingsStore store(conf);
    TMainWindow main;
    TComposerWindow composer;
    main.SetComposer(&composer);
    main.SetSettingsStore(&store);
    // A size from the file selects entry 2 of the size choice, whose width field is then editable.
    QCOMPARE(main.findChild<QComboBox*>("SizeChoice")->currentIndex(), 2);
    QVERIFY(main.findChild<QSpinBox*>("WidthField")->isEnabled());
    // The summary is built from the file's fit, background, loop and size limit.
    QCOMPARE(main.SettingsSummary()->text(),
             QStringLiteral("맞추기 · #203040 · 2회 반복 · 크기 제한 없음"));
    main.AddFiles(files);
    QTRY_VERIFY_WITH_TIMEOUT(!main.Loading(), kPatience);
    QCOMPARE(main.ImageCount(), files.size());
    // The second picture gets its own delay of 20 tenths, which matches --delays 5,20,5 below.
    main.SetPictureDelay(1, 20);

    // Composing runs in the background, so the test polls Composing() until it ends.
    main.FinishClicked();
    QTRY_VERIFY_WITH_TIMEOUT(!composer.Composing(), kPatience);
    QVERIFY(!composer.BannerBytes().empty());
    const QString saved = dir.filePath("gui.gif");
    // The scripted save dialog answers with this path when SaveClicked asks for one.
    TDialogScript::Current().SaveAnswer = saved;
    composer.SaveClicked();

    const QString cliOut = dir.filePath("cli.gif");
    // These options mirror the file's keys. maxSize=0 needs no flag, and the five files follow the
    // options.
    std::vector<std::string> args{
        "compose",           "--size",       "120x90",  "--delays", "5,20,5", "--fit",
        "contain",           "--background", "#203040", "--loop",   "2",      "-o",
        cliOut.toStdString()};
    for (const QString& f : files) args.push_back(f.toStdString());
    std::ostringstream out, err;
    // A zero exit code means the command line composed and wrote cli.gif.
    QCOMPARE(RunCli(args, out, err, false), 0);
    QVERIFY(!FileBytes(cliOut).empty());
    QVERIFY(FileBytes(saved) == FileBytes(cliOut));
    // With no size limit, the composition text starts with the colour count of 256.
    QVERIFY(composer.LastComposition().startsWith(QStringLiteral("256색")));

    // Only the custom size's height changed, to the largest side: the next run starts with it.
    main.findChild<QSpinBox*>("HeightField")->setValue(999);
    // Closing the window is what writes the changed height to the file that is read back below.
    QVERIFY(main.close());
    const TStoredSettings next = TSettingsStore(conf).Values();
    QCOMPARE(next.Width, 120);
    QCOMPARE(next.Height, 999);
  }

  // A picture's file is read once, when it is added: with the files gone, banners of other
  // backgrounds and fits are still what the command line made of them.
  void picturesAreReadOnceWhateverTheBackgroundOrFit() {
    // The pictures are decoded when added. Their files are deleted before composing, so each
    // banner can only come from what was read then.
    QTemporaryDir dir;
    const QString png = dir.filePath("soft.png");
    WriteTransparentPNG(png, 70, 40);
    // A copy of the first sample, keeping its extension.
    const QString photo =
        dir.filePath(QStringLiteral("photo.") + QFileInfo(SamplePictures()[0]).suffix());
    QVERIFY(QFile::copy(SamplePictures()[0], photo));
    const QStringList files{png, photo};
    // Each fit and background beside their command line spellings.
    struct Case {
      TBannerFit fit;
      TColor background;
      const char* fitText;
      const char* backgroundText;
    } cases[] = {{TBannerFit::bfContain, RGBColor(0x20, 0x30, 0x40), "contain", "#203040"},
                 {TBannerFit::bfCover, RGBColor(0xFF, 0x00, 0x00), "cover", "#ff0000"},
                 {TBannerFit::bfStretch, clWhite, "stretch", "#ffffff"}};
    // One reference banner per case, made by the command line while the files still exist.
    std::vector<std::vector<uint8_t>> expected;
    for (const Case& c : cases) {
      // The files are named cli-0.gif, cli-1.gif and cli-2.gif, one per case in order.
      const QString out = dir.filePath(QStringLiteral("cli-%1.gif").arg(expected.size()));
      std::vector<std::string> args{"compose",        "--fit", c.fitText,        "--background",
                                    c.backgroundText, "-o",    out.toStdString()};
      for (const QString& f : files) args.push_back(f.toStdString());
      std::ostringstream cliOut, cliErr;
      QCOMPARE(RunCli(args, cliOut, cliErr, false), 0);
      expected.push_back(FileBytes(out));
    }
    TMainWindow main;
    TComposerWindow composer;
    main.SetComposer(&composer);
    main.AddFiles(files);
    QTRY_VERIFY_WITH_TIMEOUT(!main.Loading(), kPatience);
    QCOMPARE(main.ImageCount(), 2);
    // From here on, only the loaded pictures remain.
    for (const QString& f : files) QVERIFY(QFile::remove(f));
    for (size_t i = 0; i < std::size(cases); ++i) {
      // No --loop, --max-size or --size is passed to the command line, so equality holds only
      // while its defaults match loop 0, size limit 0 and the window's default size.
      main.SetBannerOptions(Opts(cases[i].fit, cases[i].background, 0, 0));
      main.FinishClicked();
      QTRY_VERIFY_WITH_TIMEOUT(!composer.Composing(), kPatience);
      QVERIFY2(composer.BannerBytes() == expected[i], cases[i].fitText);
    }
  }

  void budgetIsKeptOrSaidToBeOutOfReach() {
    QTemporaryDir dir;
    const QStringList files = SamplePictures().mid(0, 3);
    TMainWindow main;
    TComposerWindow composer;
    main.SetComposer(&composer);
    main.AddFiles(files);
    QTRY_VERIFY_WITH_TIMEOUT(!main.Loading(), kPatience);
    const std::string size = "130x130";

    // Within 9 KB: fewer colours, the bytes of --max-size 9KB.
    main.SetBannerOptions(Opts(TBannerFit::bfStretch, clWhite, 0, 9000));
    // The budget of 9000 bytes is shown as "9 KB", so a KB here is 1000 bytes; --max-size 9KB
    // below gives the same bytes.
    QCOMPARE(main.SettingsSummary()->text(),
             QStringLiteral("늘이기 · #ffffff · 무한 반복 · 9 KB 이하"));
    main.FinishClicked();
    QTRY_VERIFY_WITH_TIMEOUT(!composer.Composing(), kPatience);
    const std::vector<uint8_t> gui = composer.BannerBytes();
    QVERIFY(!gui.empty() && gui.size() <= 9000);
    const QString cliOut = dir.filePath("cli.gif");
    // Only the budget is passed, so the command line's default fit and background must equal the
    // stretch and white used in the window.
    std::vector<std::string> args{"compose", "--max-size", "9KB", "-o", cliOut.toStdString()};
    for (const QString& f : files) args.push_back(f.toStdString());
    std::ostringstream out, err;
    QCOMPARE(RunCli(args, out, err, false), 0);
    QVERIFY(gui == FileBytes(cliOut));
    // The same choice as the command line's: its description, phrase by phrase in Korean.
    QString chose = QRegularExpression(QStringLiteral(": (.+) fit in "))
                        .match(QString::fromStdString(err.str()))
                        .captured(1);
    QVERIFY2(!chose.isEmpty(), qPrintable(QString::fromStdString(err.str())));
    // Each English pattern becomes its Korean wording, with \1 and \2 carrying the numbers over.
    // The range pattern comes first: otherwise "64 to 128 colours per frame" would match the
    // single count pattern in its tail and leave "64 to 프레임당 128색".
    const std::pair<const char*, const char*> phrases[] = {
        {R"((\d+) to (\d+) colours per frame)", "프레임당 \\1–\\2색"},
        {R"((\d+) colours per frame)", "프레임당 \\1색"},
        {"no dither", "디더 없음"},
        {R"(dither (\d+)%)", "디더 \\1%"},
        {R"(lossy (\d+))", "손실 압축 \\1"},
        {"CIELAB palette", "CIELAB 팔레트"},
        {"palette refined", "팔레트 다듬음"},
        {R"(likeness ([\d.]+) \(worst frame ([\d.]+)\))", "닮음 \\1 (가장 낮은 프레임 \\2)"}};
    // The replacements run in table order over the whole description.
    for (const auto& [english, korean] : phrases) {
      chose.replace(QRegularExpression(QString::fromUtf8(english)), QString::fromUtf8(korean));
    }
    // The window's text is the budget phrase, then the translated choice, then the banner's size
    // (checked below).
    QVERIFY2(!chose.isEmpty() &&
                 composer.LastComposition().startsWith(QStringLiteral("9 KB 이하: ") + chose),
             qPrintable(composer.LastComposition() + " / " + QString::fromStdString(err.str())));
    // The size and colours in the same words wherever they are shown: the caption, the settings
    // window's line, the preview's tooltip and the main window's line.
    const QString made = FileSizeText(static_cast<int64_t>(gui.size()));
    // The first comma-separated phrase without its "프레임당 " prefix: "프레임당 64–128색" becomes
    // "64–128색".
    const QString colors =
        chose.section(QStringLiteral(", "), 0, 0).remove(QStringLiteral("프레임당 "));
    QCOMPARE(composer.windowTitle(), QStringLiteral("완료 (%1) · %2").arg(made, colors));
    QVERIFY(composer.LastComposition().endsWith(QStringLiteral(", ") + made));
    QCOMPARE(composer.Preview()->toolTip(), made + QStringLiteral(" · ") + colors);
    QCOMPARE(main.findChild<QLabel*>("HintLabel")->text(),
             QStringLiteral("만든 배너: ") + composer.Preview()->toolTip());

    // Out of reach: said in a message, nothing to save.
    main.SetBannerOptions(Opts(TBannerFit::bfStretch, clWhite, 0, 500));
    main.FinishClicked();
    QTRY_VERIFY_WITH_TIMEOUT(!composer.Composing(), kPatience);
    // No bytes are kept, so the save button is off.
    QVERIFY(composer.BannerBytes().empty());
    QVERIFY(!composer.findChild<QPushButton*>("SaveButton")->isEnabled());
    // Exactly one message, stating the budget that could not be met.
    QCOMPARE(TDialogScript::Current().Messages.size(), 1);
    QVERIFY2(TDialogScript::Current().Messages[0].startsWith(
                 QStringLiteral("배너를 500 B 이하로 만들 수 없습니다")),
             qPrintable(TDialogScript::Current().Messages[0]));
    // The settings window shows what the last composition needed.
    TSettingsWindow* window = main.OpenSettings();
    QCOMPARE(window->findChild<QLabel*>("LastComposition")->text(), composer.LastComposition());
    window->reject();
  }

  // Only what OK confirms reaches the window's options and the file; Cancel after changes and OK
  // without one both leave the file's bytes alone.
  void settingsWindowAppliesAndKeepsOnlyWhatIsConfirmed() {
    QTemporaryDir dir;
    const QString conf = dir.filePath("zazav.conf");
    const QByteArray original = "[banner]\nloop=7\n";
    WriteText(conf, original);
    TSettingsStore store(conf);
    TMainWindow main;
    main.SetSettingsStore(&store);
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main, kPatience));
    QVERIFY(main.SettingsBar()->isVisible());  // no banner server: the strip's place is free

    // Ctrl+, opens it; OK without a change and Cancel after changes leave the file alone.
    QTest::keyClick(&main, Qt::Key_Comma, Qt::ControlModifier);
    // The settings window is a child of the main window, so findChild finds it while it is open.
    auto* window = main.findChild<TSettingsWindow*>();
    QVERIFY(window != nullptr);
    QCOMPARE(window->windowTitle(), QStringLiteral("배너 설정"));
    QCOMPARE(window->LoopBox()->value(), 7);
    // Nothing changed, so the file keeps its original bytes.
    window->accept();
    QCOMPARE(ReadText(conf), original);

    QTest::mouseClick(main.findChild<QPushButton*>("SettingsButton"), Qt::LeftButton);
    window = main.findChild<TSettingsWindow*>();
    QVERIFY(window != nullptr);
    // A different fit is picked, then dropped by Cancel.
    window->FitBox()->setCurrentIndex(2);
    window->reject();
    // The window is removed from the main window's children only some time after reject, so the
    // test waits for that before looking for the next one.
    QTRY_VERIFY_WITH_TIMEOUT(main.findChild<TSettingsWindow*>() == nullptr, kPatience);
    QCOMPARE(ReadText(conf), original);
    // The fit stays stretch, the default the empty file gives.
    QCOMPARE(main.BannerOptions().Fit, TBannerFit::bfStretch);

    // The window's context menu opens it too; confirmed changes apply and are kept.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(200, 150),
                                main.mapToGlobal(QPoint(200, 150)));
    // The context menu event opens the window's popup menu, which MenuAction then searches.
    QApplication::sendEvent(&main, &menuEvent);
    QAction* open = MenuAction(QStringLiteral("배너 설정…"));
    QVERIFY(open != nullptr);
    open->trigger();
    window = main.findChild<TSettingsWindow*>();
    QVERIFY(window != nullptr);
    // Entry 1 of the fit box is contain, as the expected options show.
    window->FitBox()->setCurrentIndex(1);
    // The scripted colour picker gives dark grey only when it starts from white, and an invalid
    // colour otherwise, so the click changes only a white background.
    Dialogs().PickColor = [](QWidget*, const QColor& initial) {
      return initial == Qt::white ? QColor(0x20, 0x20, 0x20) : QColor();
    };
    QTest::mouseClick(window->BackgroundButton(), Qt::LeftButton);
    QCOMPARE(window->BackgroundButton()->text(), QStringLiteral("#202020"));
    // A loop of 0 is shown as looping forever in the summary.
    window->LoopBox()->setValue(0);
    window->BudgetCheck()->setChecked(true);
    // The budget box counts in KB: 150 becomes 150000 bytes in the options.
    window->BudgetBox()->setValue(150);
    window->accept();
    const TBannerOptions expected =
        Opts(TBannerFit::bfContain, RGBColor(0x20, 0x20, 0x20), 0, 150000);
    QVERIFY(main.BannerOptions() == expected);
    QCOMPARE(main.SettingsSummary()->text(),
             QStringLiteral("맞추기 · #202020 · 무한 반복 · 150 KB 이하"));
    // A new store reading the file gets the confirmed options.
    QVERIFY(TSettingsStore(conf).Values().Options == expected);
    main.close();
  }

  // The target and the extra sizes: a text that does not read as sizes turns red and keeps OK
  // off; what is confirmed is kept as the file's keys and shown in the summary.
  void settingsWindowTakesATargetAndExtraSizes() {
    QTemporaryDir dir;
    const QString conf = dir.filePath("zazav.conf");
    TSettingsStore store(conf);
    TMainWindow main;
    main.SetSettingsStore(&store);
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main, kPatience));
    QTest::keyClick(&main, Qt::Key_Comma, Qt::ControlModifier);
    auto* window = main.findChild<TSettingsWindow*>();
    QVERIFY(window != nullptr);
    // Four targets. A file with no target key starts on "없음".
    QCOMPARE(window->TargetBox()->count(), 4);
    QCOMPARE(window->TargetBox()->currentText(), QStringLiteral("없음"));
    // Each text fails in a different way: a size twice, a size below the smallest, a size without
    // its height, and numbers not written as WxH.
    for (const char* bad : {"300x250 300x250", "300x250 80x80", "300x", "1 2 3"}) {
      window->ExtraSizesBox()->setText(QString::fromUtf8(bad));
      QVERIFY2(!window->OkButton()->isEnabled(), bad);
      QVERIFY2(window->ExtraSizesBox()->styleSheet().contains(QStringLiteral("red")), bad);
    }
    // Commas and outer spaces are taken here, though a file's list with commas is rejected; the
    // file gets the sizes separated by a space.
    window->ExtraSizesBox()->setText(QStringLiteral(" 300x250, 320x50 "));
    QVERIFY(window->OkButton()->isEnabled());
    QVERIFY(window->ExtraSizesBox()->styleSheet().isEmpty());
    // The target is selected by its shown text.
    window->TargetBox()->setCurrentIndex(
        window->TargetBox()->findText(QStringLiteral("Google Ads")));
    window->accept();
    QCOMPARE(main.BannerOptions().Target, TAdTarget::atGoogleAds);
    QVERIFY((main.BannerOptions().ExtraSizes == std::vector<TBannerSize>{{300, 250}, {320, 50}}));
    // The summary ends with the target and the count of extra sizes.
    QVERIFY(main.SettingsSummary()->text().endsWith(QStringLiteral(" · Google Ads · +2 크기")));
    // The file spells the target in lower case with a hyphen.
    QVERIFY(ReadText(conf).contains("target=google-ads"));
    QVERIFY(ReadText(conf).contains("extraSizes=300x250 320x50"));
    QVERIFY(TSettingsStore(conf).Values().Options == main.BannerOptions());
    main.close();
  }

  void openDialogStartsWhereItLastWas() {
    QTemporaryDir dir;
    const QString conf = dir.filePath("zazav.conf");
    WriteText(conf, "[dialogs]\nlastFolder=/srv/photos\n");
    TSettingsStore store(conf);
    {
      TMainWindow main;
      main.SetSettingsStore(&store);
      // Setting the store makes its folder the one the picture dialog will open at.
      QCOMPARE(LastPictureFolder(), QStringLiteral("/srv/photos"));
      // The scripted open dialog answers with one bitmap written in dir.
      TDialogScript::Current().OpenAnswers << WriteTestBitmaps(dir, 1);
      main.AddPicturesClicked();
      QTRY_COMPARE_WITH_TIMEOUT(main.ImageCount(), 1, kPatience);
    }
    // The folder of the added picture, made absolute, replaces the stored one.
    QCOMPARE(TSettingsStore(conf).Values().LastFolder, QDir(dir.path()).absolutePath());
    // The scripted dialog was opened at the folder from the file.
    QCOMPARE(TDialogScript::Current().OpenFolder, QStringLiteral("/srv/photos"));
    // The shared folder is reset so later tests do not start from it.
    SetLastPictureFolder(QString());
  }

  void picturesMoveByDragAndByMenu() {
    QTemporaryDir dir;
    TMainWindow main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main, kPatience));
    main.AddFiles(WriteTestBitmaps(dir, 4));
    QTRY_VERIFY_WITH_TIMEOUT(!main.Loading(), kPatience);
    TThumbnailGrid* grid = main.DrawGrid();
    QWidget* view = grid->viewport();
    // The first picture, 00.bmp, is the current one before the drag.
    grid->SetCol(0);

    // Dragging the first picture onto the third column puts it there.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, grid->CellRect(0).center());
    // The press moves through cell 1 to cell 2 so the drag has travelled, and the drop column
    // follows the pointer.
    QTest::mouseMove(view, grid->CellRect(1).center());
    QTest::mouseMove(view, grid->CellRect(2).center());
    QCOMPARE(grid->DropColumn(), 2);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, grid->CellRect(2).center());
    // 00.bmp leaves column 0, the others shift left, and it lands in column 2: 01, 02, 00, 03.
    QCOMPARE(Names(main), QStringList({"01.bmp", "02.bmp", "00.bmp", "03.bmp"}));
    // The current column follows the moved picture.
    QCOMPARE(grid->Col(), 2);
    // A click that does not travel moves nothing.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, grid->CellRect(1).center());
    // The order is unchanged after the click.
    QCOMPARE(Names(main), QStringList({"01.bmp", "02.bmp", "00.bmp", "03.bmp"}));

    // The Menu key opens the menu for the current picture; right click for the one under it.
    grid->setFocus();
    // Column 1 now holds 02.bmp, so moving it left gives 02, 01, 00, 03.
    grid->SetCol(1);
    // A keyboard context menu event, whose position the grid does not need: the menu is for the
    // current picture.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), view->mapToGlobal(QPoint()));
    QApplication::sendEvent(grid, &key);
    QVERIFY(MenuAction(QStringLiteral("왼쪽으로 이동")) != nullptr);
    MenuAction(QStringLiteral("왼쪽으로 이동"))->trigger();
    QCOMPARE(Names(main), QStringList({"02.bmp", "01.bmp", "00.bmp", "03.bmp"}));
    // The popup is closed so the next MenuAction finds the new menu.
    QApplication::activePopupWidget()->close();

    // The last cell holds 03.bmp. Right clicking it makes it current, and the move right action is
    // off there.
    const QPoint last = grid->CellRect(3).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, last, view->mapToGlobal(last));
    QApplication::sendEvent(view, &click);
    QCOMPARE(grid->Col(), 3);
    QVERIFY(!MenuAction(QStringLiteral("오른쪽으로 이동"))->isEnabled());
    MenuAction(QStringLiteral("삭제"))->trigger();
    QCOMPARE(Names(main), QStringList({"02.bmp", "01.bmp", "00.bmp"}));
    QApplication::activePopupWidget()->close();
    main.close();
  }

  // A delay set on one picture stays with that picture.
  void aPictureKeepsItsOwnDelay() {
    QTemporaryDir dir;
    TMainWindow main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main, kPatience));
    main.AddFiles(WriteTestBitmaps(dir, 3));
    QTRY_VERIFY_WITH_TIMEOUT(!main.Loading(), kPatience);
    TThumbnailGrid* grid = main.DrawGrid();
    // The scripted number dialog answers only for the delay title and a range of 0 to 99, and
    // refuses anything else.
    Dialogs().AskNumber = [](QWidget*, const QString& title, const QString&, int low, int high,
                             int& value) {
      if (title != QStringLiteral("지연 시간") || low != 0 || high != 99) return false;
      value = value == 0 ? 15 : 0;  // gives a delay, or clears the one there is
      return true;
    };
    const QPoint at = grid->CellRect(1).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &click);
    MenuAction(QStringLiteral("지연 시간…"))->trigger();
    // The pictures without a delay of their own appear as 3 in FrameDelays.
    QCOMPARE(main.PictureDelay(1), 15);
    QCOMPARE(main.BannerSettings().FrameDelays, std::vector<int>({3, 15, 3}));

    // Shown over the bottom of its thumbnail, which is otherwise the picture's; it goes with the
    // picture when that moves.
    main.MovePicture(1, 0);
    QCOMPARE(main.PictureDelay(0), 15);
    QCOMPARE(main.PictureDelay(1), 0);
    QCOMPARE(main.BannerSettings().FrameDelays, std::vector<int>({15, 3, 3}));
    // At (40,20) each cell shows its thumbnail. At (3,86), near the bottom, only column 0, the
    // picture with a delay, differs from its thumbnail: the delay is drawn over it there.
    for (int col : {0, 1}) {
      const QImage cell = grid->viewport()->grab(grid->CellRect(col)).toImage();
      const QImage thumbnail = BitmapImage(main.ImageSlots()[col]->Thumbnail());
      QCOMPARE(cell.pixelColor(40, 20), thumbnail.pixelColor(40, 20));
      QCOMPARE(cell.pixelColor(3, 86) != thumbnail.pixelColor(3, 86), col == 0);
    }

    // Asked again, it is cleared: every frame takes the frame delay.
    main.AskPictureDelay(0);
    QCOMPARE(main.PictureDelay(0), 0);
    QVERIFY(main.BannerSettings().FrameDelays.empty());
    main.close();
  }

  // With an English locale every text the windows show is English; otherwise they stay Korean.
  void englishLocaleTranslatesTheWindows() {
    // U+AC00 to U+D7A3 is the block of precomposed Hangul syllables, so any Korean word left
    // untranslated is caught.
    const auto hangul = [](const QString& text) {
      return std::any_of(text.begin(), text.end(),
                         [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
    };
    // Collects titles, tooltips, labels, button texts, group titles, combo items, spin box special
    // texts and suffixes, and menu actions from every child widget of root.
    const auto shownTexts = [](const QWidget& root) {
      QStringList texts{root.windowTitle()};
      for (const auto* w : root.findChildren<QWidget*>()) texts << w->toolTip();
      for (const auto* w : root.findChildren<QLabel*>()) texts << w->text();
      for (const auto* w : root.findChildren<QAbstractButton*>()) texts << w->text();
      for (const auto* w : root.findChildren<QGroupBox*>()) texts << w->title();
      for (const auto* w : root.findChildren<QComboBox*>()) {
        for (int i = 0; i < w->count(); ++i) texts << w->itemText(i);
      }
      for (const auto* w : root.findChildren<QSpinBox*>()) {
        texts << w->specialValueText() << w->suffix();
      }
      for (const auto* w : root.findChildren<QMenu*>()) {
        for (const QAction* a : w->actions()) texts << a->text();
      }
      return texts;
    };

    TDialogScript& script = TDialogScript::Current();
    // Korean and German install no translation; only English does.
    QVERIFY(!InstallTranslations(QLocale(QLocale::Korean, QLocale::SouthKorea)));
    QVERIFY(!InstallTranslations(QLocale(QLocale::German)));
    QVERIFY(InstallTranslations(QLocale(QLocale::English, QLocale::UnitedKingdom)));
    {
      QTemporaryDir dir;
      TMainWindow main;
      TComposerWindow composer;
      main.SetComposer(&composer);
      // Files that do not load are named in the report after the batch, each with its reason.
      QFile bad(dir.filePath("bad.bmp"));
      // A file that starts like a bitmap but holds no picture.
      QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("BMnot a bitmap") > 0);
      bad.close();
      // Two good bitmaps, then a broken bitmap, a path with no file and a folder; the three
      // failures come in one report after the batch.
      main.AddFiles(WriteTestBitmaps(dir, 2) +
                    QStringList{bad.fileName(), dir.filePath("missing.png"), dir.path()});
      QTRY_VERIFY_WITH_TIMEOUT(!main.Loading(), kPatience);
      QTRY_COMPARE_WITH_TIMEOUT(script.Messages.size(), 1, kPatience);
      QCOMPARE(main.windowTitle(), QStringLiteral("Product zazav v 1.0"));
      QCOMPARE(main.findChild<QPushButton*>("AddPicturesButton")->text(),
               QStringLiteral("Add pictures"));
      QCOMPARE(main.SettingsSummary()->text(),
               QStringLiteral("Stretch · #ffffff · Loop forever · no size limit"));
      // The thumbnail menu is opened so its actions are among the texts checked.
      main.ShowThumbnailMenu(0, QPoint(0, 0));
      TSettingsWindow* settings = main.OpenSettings();
      for (const QWidget* w : {static_cast<QWidget*>(&main), static_cast<QWidget*>(settings)}) {
        for (const QString& text : shownTexts(*w)) QVERIFY2(!hangul(text), qPrintable(text));
      }
      QCOMPARE(settings->windowTitle(), QStringLiteral("Banner settings"));
      settings->reject();
      main.FinishClicked();
      QTRY_VERIFY_WITH_TIMEOUT(!composer.Composing(), kPatience);
      for (const QString& text : shownTexts(composer)) QVERIFY2(!hangul(text), qPrintable(text));
      QVERIFY(composer.windowTitle().startsWith(QStringLiteral("Done (")));
      for (const QString& text : shownTexts(main)) QVERIFY2(!hangul(text), qPrintable(text));
      // The scripted question is answered no, so the window stays open.
      script.AskAnswer = false;
      QVERIFY(!main.close());  // the unsaved banner is asked about
      QCOMPARE(script.Questions.size(), 1);
      // Closing the composer asks whether to save its banner.
      composer.close();
      QVERIFY(!script.SaveQuestions.isEmpty());
      QVERIFY2(!hangul(script.SaveQuestions.last()), qPrintable(script.SaveQuestions.last()));

      // Refused typing: the size hint, a field's range in its tooltip and in the message.
      TMainWindow typed;
      typed.SetComposer(&composer);
      typed.AddFiles(WriteTestBitmaps(dir, 1));
      QTRY_VERIFY_WITH_TIMEOUT(!typed.Loading(), kPatience);
      auto* combo = typed.findChild<QComboBox*>("SizeChoice");
      // The typed size is refused, the second message.
      QTest::keyClicks(combo->lineEdit(), "50 x 50");
      typed.FinishClicked();
      combo->setCurrentIndex(2);
      // setCurrentIndex does not emit activated, so the signal is sent here the way a user's
      // choice would send it.
      Q_EMIT combo->activated(2);
      auto* width = typed.findChild<QSpinBox*>("WidthField");
      width->findChild<QLineEdit*>()->setText("50");
      // A width of 50 is below the range, the third message: 1 load report plus 2 refusals.
      typed.FinishClicked();
      QCOMPARE(script.Messages.size(), 3);
      QVERIFY(!width->toolTip().isEmpty());
      for (const QString& text : shownTexts(typed)) QVERIFY2(!hangul(text), qPrintable(text));
      for (const QString& text : script.Messages + script.Questions)
        QVERIFY2(!hangul(text), qPrintable(text));
      // The message gives the allowed side range, 90 to 999.
      QVERIFY2(script.Messages[2].contains("from 90 to 999"), qPrintable(script.Messages[2]));
    }
    // With the translations removed, a new window is Korean again.
    RemoveTranslations();
    TMainWindow korean;
    QCOMPARE(korean.findChild<QPushButton*>("AddPicturesButton")->text(),
             QStringLiteral("이미지 추가"));
  }
};

// Provides main(), which runs the BannerSettingsTest functions under the project's window test
// setup.
ZAZAV_WINDOW_TEST_MAIN(BannerSettingsTest)
#include "banner_settings_test.moc"
