// The main window: layout, collecting pictures by dialog and by drop, removal, the size choice.
#include "app/main_window.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/composer_window.h"
#include "app/picture_control.h"
#include "app/thumbnail_grid.h"
#include "app/translations.h"
#include "app/window_icon.h"
#include "app_test_support.h"
#include "banner/picture_file.h"

using namespace zazav;

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Gives the file names of the collected slots in slot order as one list, so a whole collection
  // can be compared with the paths the test wrote in a single QCOMPARE.
  QStringList Names(const TMainWindow& form) {
    QStringList names;
    for (const auto& slot : form.ImageSlots()) names << QString::fromStdString(slot->FileName());
    return names;
  }

  // Simulates a file manager dropping local files on the window: a QMimeData carrying one file URL
  // per path, sent as an enter event followed by a drop event.
  void Drop(TMainWindow& form, const QStringList& files) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    // The URLs keep the order of `files`, and the drop tests rely on that order to check that
    // pictures load in drop order.
    mime.setUrls(urls);
    // As a file manager delivers it: the drag enters, then drops.
    QDragEnterEvent enter(QPoint(100, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The enter event has to be accepted before the drop is sent. A failed QVERIFY here returns
    // only from Drop, so the calling test keeps running and fails later on its own checks.
    QApplication::sendEvent(&form, &enter);
    QVERIFY(enter.isAccepted());
    // The drop lands at the same point as the enter event.
    QDropEvent drop(QPointF(100, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    QVERIFY(drop.isAccepted());
  }

 private Q_SLOTS:
  // Qt Test calls init before each test function, so the scripted dialogs are installed anew for
  // every test that follows.
  void init() { TDialogScript::Install(); }

  void controlsArePlacedAndCaptioned() {
    TMainWindow form;
    QCOMPARE(form.windowTitle(), QStringLiteral("상품 zazav v 1.0"));
    // The window is given a fixed size: the minimum and maximum are equal (checked below) and
    // there is no maximize button.
    QCOMPARE(form.size(), QSize(439, 282));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    struct Place {
      const char* name;
      QRect geometry;  // an empty size: only the position is fixed (labels size to their text)
      const char* text;
    };
    // Positions are relative to each widget's parent, because QWidget::pos() is parent-relative.
    // That is why Thumbnails at (8, 8) sits inside ThumbnailPanel, and SizeChoice and the fields
    // sit inside SizeGroup.
    const Place places[] = {
        {"ThumbnailPanel", QRect(8, 8, 321, 129), nullptr},
        {"Thumbnails", QRect(8, 8, 297, 113), nullptr},
        {"AddPicturesButton", QRect(336, 8, 89, 65), "이미지 추가"},
        {"FinishButton", QRect(336, 80, 89, 57), "완 료"},
        {"HintLabel", QRect(8, 144, 417, 12),
         "움직이는 배너에 사용될 이미지를 추가하세요. (더블클릭시 취소됩니다)"},
        {"SizeGroup", QRect(8, 168, 305, 65), nullptr},
        {"SizeChoice", QRect(16, 29, 81, 0), nullptr},
        {"WidthLabel", QRect(104, 32, 0, 0), "가로 :"},
        {"WidthField", QRect(144, 28, 49, 21), nullptr},
        {"HeightLabel", QRect(205, 32, 0, 0), "세로 : "},
        {"HeightField", QRect(240, 28, 49, 21), nullptr},
        {"DelayGroup", QRect(320, 168, 105, 65), nullptr},
        {"DelayField", QRect(16, 28, 41, 21), nullptr},
        {"DelayUnitLabel", QRect(64, 32, 0, 0), "/10초"},
        {"BannerStrip", QRect(8, 240, 417, 33), nullptr},
    };
    for (const Place& p : places) {
      // findChild searches all descendants by object name, so nested widgets such as the spin
      // boxes inside their group boxes are found from the form.
      const auto* w = form.findChild<QWidget*>(QString::fromLatin1(p.name));
      QVERIFY2(w != nullptr, p.name);
      QCOMPARE(w->pos(), p.geometry.topLeft());
      // A zero width or height in the table skips that check. For example, SizeChoice checks only
      // its width of 81, and the labels check only their position.
      if (p.geometry.width() > 0) QCOMPARE(w->width(), p.geometry.width());
      if (p.geometry.height() > 0) QCOMPARE(w->height(), p.geometry.height());
      // Text is compared only for QPushButton and QLabel widgets; a table entry whose widget is
      // neither type has only its geometry checked.
      if (p.text == nullptr) continue;
      if (const auto* b = qobject_cast<const QPushButton*>(w)) {
        QCOMPARE(b->text(), QString::fromUtf8(p.text));
      } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
        QCOMPARE(l->text(), QString::fromUtf8(p.text));
      }
    }
    QCOMPARE(form.findChild<QGroupBox*>("SizeGroup")->title(), QStringLiteral(" 배너크기 "));
    QCOMPARE(form.findChild<QGroupBox*>("DelayGroup")->title(), QStringLiteral(" 전환속도 "));
    // Start: 130 x 130 chosen, both size fields disabled, delay 3 enabled; one empty column.
    const auto* combo = form.findChild<QComboBox*>("SizeChoice");
    QCOMPARE(combo->currentText(), QStringLiteral("130 x 130"));
    // The list holds two fixed sizes and, at index 2, the entry for typing a custom size.
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(2), QStringLiteral("직접입력"));
    // With a fixed size chosen, both size spin boxes start disabled, while the delay stays
    // editable.
    QVERIFY(!form.findChild<QSpinBox*>("WidthField")->isEnabled());
    QVERIFY(!form.findChild<QSpinBox*>("HeightField")->isEnabled());
    QVERIFY(form.findChild<QSpinBox*>("DelayField")->isEnabled());
    QCOMPARE(form.BannerWidth(), 130);
    QCOMPARE(form.BannerHeight(), 130);
    QCOMPARE(form.BannerDelay(), 3);
    // An empty collection still shows one column, so the grid never has zero columns.
    QCOMPARE(form.DrawGrid()->ColCount(), 1);
  }

  // Qt's own buttons and dialogs speak Korean like the program.
  void qtTextsAreKorean() {
    // Qt's own translations are installed into the running application. The check then uses a
    // string from the QPlatformTheme context, which supplies the standard dialog buttons.
    QVERIFY(LoadQtTranslations(*QCoreApplication::instance()));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("취소"));
    QVERIFY(!ZazavIcon().isNull());
  }

  void windowFontShowsHangul() {
    TMainWindow form;
    const QFontInfo info(form.font());
    // The window font is 12 pixels high. Its family must be one that QFontDatabase lists for the
    // Korean writing system, and the family name is printed if the check fails.
    QCOMPARE(info.pixelSize(), 12);
    QVERIFY2(QFontDatabase::families(QFontDatabase::Korean).contains(info.family()),
             qPrintable(info.family()));
  }

  // Writes 41 bitmaps but expects only 40 to load: each click of the add button adds one picture,
  // and the 41st click is refused.
  void addButtonLoadsSelectsAndStopsAtForty() {
    QTemporaryDir dir;
    const QStringList files = WriteTestBitmaps(dir, 41);
    TMainWindow form;
    TDialogScript& script = TDialogScript::Current();
    // The scripted open dialog answers with these files; the loop expects exactly one new picture
    // per click, as ImageCount rises to i + 1.
    script.OpenAnswers = files;
    for (int i = 0; i < 40; ++i) {
      QTest::mouseClick(form.findChild<QPushButton*>("AddPicturesButton"), Qt::LeftButton);
      // QTRY is needed because pictures arrive asynchronously, not before mouseClick returns.
      QTRY_COMPARE_WITH_TIMEOUT(form.ImageCount(), i + 1, kPatience);
      QCOMPARE(form.DrawGrid()->Col(), i);  // the newest is the current column
      // The dialog starts in the folder of the last file chosen.
      QCOMPARE(script.OpenFolder, i == 0 ? QString() : QFileInfo(files[0]).absolutePath());
    }
    // Waits for loading to finish so the column count reflects all 40 pictures.
    QTRY_VERIFY_WITH_TIMEOUT(!form.Loading(), kPatience);
    QCOMPARE(form.DrawGrid()->ColCount(), 40);
    QCOMPARE(script.OpenCalls, 40);
    QVERIFY(script.Messages.isEmpty());
    // The 41st: the limit message, and no dialog.
    QTest::mouseClick(form.findChild<QPushButton*>("AddPicturesButton"), Qt::LeftButton);
    QCOMPARE(script.Messages, QStringList{QStringLiteral("이미지는 최대 40개까지 등록가능합니다")});
    // The open-dialog count stays at 40, which shows the limit is checked before the dialog is
    // opened, not after a file is chosen.
    QCOMPARE(script.OpenCalls, 40);
    QCOMPARE(form.ImageCount(), 40);
  }

  // Dropping 45 files loads files 0 to 39 in drop order. Files 40 to 44 are each named in one
  // single message, and file 39 is not named because it loaded.
  void dropLoadsTheFirstFortyInOrderAndNamesTheRest() {
    QTemporaryDir dir;
    const QStringList files = WriteTestBitmaps(dir, 45);
    TMainWindow form;
    Drop(form, files);
    QTRY_VERIFY_WITH_TIMEOUT(!form.Loading(), kPatience);
    QCOMPARE(Names(form), files.mid(0, 40));
    const QStringList& messages = TDialogScript::Current().Messages;
    // The message is shown after the batch, so the test waits for it rather than checking right
    // away.
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, kPatience);
    for (int i = 40; i < 45; ++i) {
      QVERIFY2(messages[0].contains(QFileInfo(files[i]).fileName() + ": 이미지는 최대 40개"),
               qPrintable(messages[0]));
    }
    QVERIFY(!messages[0].contains(QFileInfo(files[39]).fileName()));
  }

  void extensionsDecideWhatLoads() {
    QTemporaryDir dir;
    // The same BMP bytes under different names: any letter case of .bmp loads, names the
    // composer does not read are ignored without a message.
    const QString source = dir.filePath("src.bmp");
    WriteTestBitmap(source, 20, 10, 1);
    const QStringList loaded{"a.BMP", "b.Bmp"};
    const QStringList ignored{"c.tiff", "d.ico", "noextension", "e.bmp.txt"};
    // Every copy has identical BMP bytes, so only the file name can decide whether it loads. For
    // example, "e.bmp.txt" ends in .txt and is ignored.
    for (const QString& name : loaded + ignored) QFile::copy(source, dir.filePath(name));
    TMainWindow form;
    for (const QString& name : loaded + ignored) {
      // LoadImageFile returns true exactly for the names in `loaded`, whatever the letter case of
      // .bmp.
      QCOMPARE(form.LoadImageFile(dir.filePath(name)), loaded.contains(name));
    }
    // One column per picture: two loads give two columns.
    QCOMPARE(form.ImageCount(), 2);
    QCOMPARE(form.DrawGrid()->ColCount(), 2);
  }

  void badFilesAreSkippedAndNamedOnceAfterTheBatch() {
    QTemporaryDir dir;
    const QStringList good = WriteTestBitmaps(dir, 3);
    // Returns the full path even when the file could not be opened, so every table entry has a
    // name to look for in the message.
    auto write = [&](const char* name, const QByteArray& bytes) {
      QFile f(dir.filePath(name));
      if (f.open(QIODevice::WriteOnly)) f.write(bytes);
      return f.fileName();
    };
    // A PNG header claiming 60000 x 60000 pixels, with a few bytes of image data.
    const QByteArray hugePng(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\xea\x60\x00\x00"
        "\xea\x60\x08\x02\x00\x00\x00\x0f\xb0\xe2\x15\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c"
        "\x63\x60\xa0\x3d\x00\x00\x00\x64\x00\x01\x86\x64\x3c\x35\x00\x00\x00\x00\x49\x45\x4e"
        "\x44\xae\x42\x60\x82",
        69);
    // A directory whose name ends in .jpg, so the extension alone would let it through and its
    // reason must come from what is on disk.
    QVERIFY(QDir(dir.path()).mkdir("folder.jpg"));
    struct Bad {
      QString file;
      const char* reason;  // the start of the reason shown
    };
    // Each entry must appear in the message as "file name: reason". The reason is compared only as
    // the start of the text after the colon.
    const Bad bad[] = {
        {write("empty.jpg", {}), "읽을 수 없습니다"},
        {write("text.png", "just some text\n"), "읽을 수 없습니다"},
        {write("huge.png", hugePng), "읽을 수 없습니다"},
        {write("damaged.gif", "GIF89a\x10\x00"), "읽을 수 없습니다"},
        {dir.filePath("folder.jpg"), "폴더입니다"},
        {dir.filePath("missing.bmp"), "파일이 없습니다"},
        {write("notes.txt", "x"), "지원하지 않는 형식입니다"},
    };
    // The bad files are placed between good[0] and good[1]. Getting exactly `good` back therefore
    // shows the bad ones took no slot and did not disturb the order.
    QStringList dropped{good[0]};
    for (const Bad& b : bad) dropped << b.file;
    dropped << good[1] << good[2];
    TMainWindow form;
    Drop(form, dropped);
    QTRY_VERIFY_WITH_TIMEOUT(!form.Loading(), kPatience);
    // Every good file is in, in order, and nothing else took a slot.
    QCOMPARE(Names(form), good);
    const QStringList& messages = TDialogScript::Current().Messages;
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, kPatience);
    QVERIFY(messages[0].startsWith(QStringLiteral("다음 파일은 추가하지 않았습니다:")));
    for (const Bad& b : bad) {
      const QString line = QFileInfo(b.file).fileName() + ": " + QString::fromUtf8(b.reason);
      QVERIFY2(messages[0].contains(line), qPrintable(line + " in " + messages[0]));
    }
    // Through the add button the same: one message, no slot.
    TDialogScript::Current().Messages.clear();
    // The same unreadable empty.jpg is chosen through the dialog this time.
    TDialogScript::Current().OpenAnswers = {bad[0].file};
    QTest::mouseClick(form.findChild<QPushButton*>("AddPicturesButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(TDialogScript::Current().Messages.size(), 1, kPatience);
    // The count stays at the three good pictures from the drop.
    QCOMPARE(form.ImageCount(), 3);
  }

  // A picture source that takes long must not hold up the window: events posted meanwhile run,
  // the add button opens its dialog, the caption counts, and the pictures arrive in order.
  void loadingLeavesTheWindowResponsive() {
    QTemporaryDir dir;
    const QStringList files = WriteTestBitmaps(dir, 3);
    // File i decodes once `allowed` exceeds i; all may go when the test ends.
    std::atomic<int> allowed{0};
    TMainWindow form;
    // Its destructor raises `allowed` to 1000 whenever the test function returns, including on a
    // failed check, so any loader blocked in the source below can finish. It is declared after
    // `form`, so it is destroyed first, before the window is torn down.
    struct TOpen {
      std::atomic<int>& allowed;
      ~TOpen() { allowed = 1000; }
    } open{allowed};
    // The source blocks file i until `allowed` exceeds i. For example, allowed = 1 releases only
    // files[0], and files[1] and files[2] keep waiting.
    form.SetPictureSource([&](const std::string& name) {
      const int index = static_cast<int>(files.indexOf(QString::fromStdString(name)));
      while (allowed <= index) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return TImageSlot::Load(name);
    });
    form.AddFiles(files);
    bool posted = false;
    // The timer fires only if the event loop keeps running. If AddFiles blocked on the held-up
    // source, `posted` would never become true.
    QTimer::singleShot(0, &form, [&] { posted = true; });
    QTRY_VERIFY_WITH_TIMEOUT(posted, kPatience);
    QVERIFY(form.Loading());
    QCOMPARE(form.ImageCount(), 0);
    // The caption shows progress as loaded/total, here 0 of 3.
    QCOMPARE(form.windowTitle(), QStringLiteral("상품 zazav v 1.0 - 불러오는 중 0/3"));
    // The add button still opens its dialog while loading is in progress.
    QTest::mouseClick(form.findChild<QPushButton*>("AddPicturesButton"), Qt::LeftButton);
    QCOMPARE(TDialogScript::Current().OpenCalls, 1);
    allowed = 1;
    QTRY_COMPARE_WITH_TIMEOUT(form.ImageCount(), 1, kPatience);
    QCOMPARE(form.windowTitle(), QStringLiteral("상품 zazav v 1.0 - 불러오는 중 1/3"));
    // Raising `allowed` to 3 releases files[1] and files[2].
    allowed = 3;
    QTRY_VERIFY_WITH_TIMEOUT(!form.Loading(), kPatience);
    QCOMPARE(Names(form), files);
    // Once loading ends, the caption goes back to the plain title.
    QCOMPARE(form.windowTitle(), QStringLiteral("상품 zazav v 1.0"));
    QVERIFY(TDialogScript::Current().Messages.isEmpty());
  }

  void closingWhileLoadingStopsIt() {
    QTemporaryDir dir;
    const QStringList files = WriteTestBitmaps(dir, 12);
    TMainWindow form;
    form.show();
    std::atomic<int> calls{0};
    // Each decode takes 50 ms, so the 12 files need about 600 ms one after another, and the close
    // comes while most are still unloaded.
    form.SetPictureSource([&](const std::string& name) {
      ++calls;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return TImageSlot::Load(name);
    });
    form.AddFiles(files);
    // Waiting for at least one picture makes sure the close happens mid-load, not before loading
    // starts.
    QTRY_VERIFY_WITH_TIMEOUT(form.ImageCount() >= 1, kPatience);
    QVERIFY(form.close());
    // Loading is already false as soon as close() returns, without waiting on the event loop.
    QVERIFY(!form.Loading());
    const int made = calls;
    // The 200 ms wait spans four decode times, so a loader still running would raise `calls`
    // during it.
    QTest::qWait(200);
    QCOMPARE(calls.load(), made);  // no picture is decoded after the close
    // Closing also empties the collection.
    QCOMPARE(form.ImageCount(), 0);
    QVERIFY(TDialogScript::Current().Messages.isEmpty());
  }

  void doubleClickOnAThumbnailRemovesIt() {
    QTemporaryDir dir;
    const QStringList files = WriteTestBitmaps(dir, 3);
    TMainWindow form;
    form.show();
    TThumbnailGrid* grid = form.DrawGrid();
    // With nothing collected a double-click does nothing.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(0).center());
    QCOMPARE(form.ImageCount(), 0);
    for (const QString& f : files) QVERIFY(form.LoadImageFile(f));
    // Selects the last cell, so removing cell 0 below shows it is the clicked cell that goes, not
    // the selected one.
    grid->SetCol(2);
    // Beside the thumbnails (the white space after the last, the line below a cell, the line
    // between two cells) nothing is removed.
    const QPoint misses[] = {grid->CellRect(2).topRight() + QPoint(20, 10),
                             grid->CellRect(0).bottomLeft() + QPoint(10, 1),
                             grid->CellRect(0).topRight() + QPoint(1, 10)};
    for (const QPoint& p : misses) {
      QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, p);
      QCOMPARE(form.ImageCount(), 3);
    }
    // On a thumbnail: that one goes, whichever was selected.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(0).bottomRight());
    QCOMPARE(Names(form), files.mid(1));
    QCOMPARE(grid->ColCount(), 2);
    // Removing the rest leaves one empty column.
    grid->SetCol(1);
    // Called directly, it removes the selected column: column 1 first, then the one left.
    form.ThumbnailDoubleClicked();
    form.ThumbnailDoubleClicked();
    QCOMPARE(form.ImageCount(), 0);
    QCOMPARE(grid->ColCount(), 1);
  }

  void thumbnailIsThePictureStretchedToTheCell() {
    QTemporaryDir dir;
    const QString file = dir.filePath("two.bmp");
    // Left half red, right half blue, 200 x 50: the cell shows the halves side by side at 90 x 90.
    TBitmap bitmap(200, 50, TPixelFormat::pf24bit);
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 200; ++x)
        bitmap.SetPixelColor(x, y, x < 100 ? RGBColor(255, 0, 0) : RGBColor(0, 0, 255));
    }
    bitmap.SaveToFile(file.toStdString());
    TMainWindow form;
    QVERIFY(form.LoadImageFile(file));
    const QImage grid = form.DrawGrid()->viewport()->grab().toImage();
    const QRect cell = form.DrawGrid()->CellRect(0);
    // With the aspect ratio kept, 200 x 50 would fit 90 wide at only about 22 high, leaving y = 80
    // blank. Red there shows the picture is stretched over the full cell height.
    QCOMPARE(QColor(grid.pixel(cell.left() + 10, cell.top() + 80)), QColor(Qt::red));
    QCOMPARE(QColor(grid.pixel(cell.left() + 80, cell.top() + 10)), QColor(Qt::blue));
    // Thirty pixels to the right of the only cell is the grid's white background.
    QCOMPARE(QColor(grid.pixel(cell.right() + 30, cell.top() + 10)), QColor(Qt::white));
  }

  void sizeChoiceSetsAndEnablesTheFields() {
    TMainWindow form;
    auto* combo = form.findChild<QComboBox*>("SizeChoice");
    auto* width = form.findChild<QSpinBox*>("WidthField");
    auto* height = form.findChild<QSpinBox*>("HeightField");
    struct Step {
      int item;
      int expectWidth;
      int expectHeight;
      bool enabled;
    };
    // Custom keeps the values, which the user then edits; 130 and 90 set both and disable them.
    const Step steps[] = {{1, 90, 90, false},
                          {2, 90, 90, true},
                          {-2, 500, 120, true},
                          {0, 130, 130, false},
                          {2, 130, 130, true}};
    for (const Step& s : steps) {
      if (s.item == -2) {
        width->setValue(500);
        height->setValue(120);
      } else {
        combo->setCurrentIndex(s.item);
        // setCurrentIndex does not emit activated, which QComboBox sends only on a user choice, so
        // the test emits it itself to run the window's handler.
        Q_EMIT combo->activated(s.item);
      }
      QCOMPARE(width->value(), s.expectWidth);
      QCOMPARE(height->value(), s.expectHeight);
      QCOMPARE(width->isEnabled(), s.enabled);
      QCOMPARE(height->isEnabled(), s.enabled);
    }
    // 130 is still in effect: choosing 130 and then switching to custom kept 130 x 130.
    QCOMPARE(form.BannerWidth(), 130);
    // Typed text that is no item: values stay, the fields are disabled.
    width->setValue(300);
    // The combo box is editable, so free text can be typed. "7" matches no item, which leaves the
    // values as they are but disables the fields.
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), "7");
    QCOMPARE(width->value(), 300);
    QVERIFY(!width->isEnabled());
    // Ranges: sizes 90 to 999, delay 1 to 99.
    QCOMPARE(width->minimum(), 90);
    QCOMPARE(width->maximum(), 999);
    QCOMPARE(form.findChild<QSpinBox*>("DelayField")->minimum(), 1);
    QCOMPARE(form.findChild<QSpinBox*>("DelayField")->maximum(), 99);
  }

  // What is typed is either taken or shown refused with the range, never quietly replaced.
  void typedSizesAreTakenOrRefused() {
    QTemporaryDir dir;
    TMainWindow form;
    TComposerWindow composer;
    // With a composer attached, finish opens it, and its preview takes the banner size.
    form.SetComposer(&composer);
    form.show();
    QVERIFY(form.LoadImageFile(WriteTestBitmaps(dir, 1)[0]));
    auto* combo = form.findChild<QComboBox*>("SizeChoice");
    auto* width = form.findChild<QSpinBox*>("WidthField");
    auto* finish = form.findChild<QPushButton*>("FinishButton");
    TDialogScript& script = TDialogScript::Current();
    struct Typed {
      const char* text;
      int width, height;  // 0: refused
    };
    // The table shows that an upper-case X and missing spaces are accepted, and that 50 (below
    // 90), a missing height and 1000 (above 999) are each refused.
    const Typed typed[] = {{"200 x 200", 200, 200}, {"300x120", 300, 120}, {"95 X 999", 95, 999},
                           {"50 x 50", 0, 0},       {"200 x", 0, 0},       {"1000 x 200", 0, 0}};
    for (const Typed& t : typed) {
      script.Messages.clear();
      combo->lineEdit()->clear();
      QTest::keyClicks(combo->lineEdit(), t.text);
      // The combo box keeps the typed text exactly as entered; nothing is reformatted.
      QCOMPARE(combo->currentText(), QString::fromUtf8(t.text));
      QTest::mouseClick(finish, Qt::LeftButton);
      if (t.width != 0) {
        QCOMPARE(form.BannerWidth(), t.width);
        QCOMPARE(form.BannerHeight(), t.height);
        QCOMPARE(composer.Preview()->size(), QSize(t.width, t.height));
        QVERIFY(script.Messages.isEmpty());
        QVERIFY(combo->toolTip().isEmpty());
      } else {
        QCOMPARE(script.Messages.size(), 1);
        // The refusal message names both ends of the allowed range.
        QVERIFY(script.Messages[0].contains("90 x 90") && script.Messages[0].contains("999 x 999"));
        // A refused entry also sets a tooltip on the combo box, and an accepted entry leaves it
        // empty (checked above).
        QVERIFY(!combo->toolTip().isEmpty());
      }
      // Waits for the composer to finish before the next entry, so the next finish click does not
      // overlap it.
      QTRY_VERIFY_WITH_TIMEOUT(!composer.Composing(), kPatience);
    }
    // A custom width out of range stays as typed after the field is left, and finish refuses it.
    combo->setCurrentIndex(2);
    Q_EMIT combo->activated(2);
    // The composer is closed so the isVisible check below shows that finish did not open it again.
    composer.close();
    width->setFocus();
    // Selecting the text makes the typed "50" replace the value instead of being added to it.
    width->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(width, "50");
    QTest::keyClick(width, Qt::Key_Return);
    // Moving focus away is the step after which the text is checked to still read "50".
    form.findChild<QSpinBox*>("HeightField")->setFocus();
    QCOMPARE(width->text(), QStringLiteral("50"));
    script.Messages.clear();
    QTest::mouseClick(finish, Qt::LeftButton);
    QCOMPARE(script.Messages.size(), 1);
    QVERIFY2(script.Messages[0].contains("90부터 999까지"), qPrintable(script.Messages[0]));
    QVERIFY(!composer.isVisible());
    QCOMPARE(width->text(), QStringLiteral("50"));
  }

  void finishWithoutPicturesShowsAMessage() {
    TMainWindow form;
    QTest::mouseClick(form.findChild<QPushButton*>("FinishButton"), Qt::LeftButton);
    QCOMPARE(TDialogScript::Current().Messages, QStringList{QStringLiteral("이미지가 없습니다")});
  }

  void deleteRemovesTheSelectionAndUndoPutsItBack() {
    QTemporaryDir dir;
    const QStringList files = WriteTestBitmaps(dir, 3);
    TMainWindow form;
    form.show();
    // The grid is grabbed and clicked below, so the window must be exposed on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&form, kPatience));
    TThumbnailGrid* grid = form.DrawGrid();
    for (const QString& f : files) QVERIFY(form.LoadImageFile(f));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1).center());
    QCOMPARE(grid->Col(), 1);
    // The selected thumbnail is framed in the highlight colour; the others are not.
    const QImage shot = grid->viewport()->grab().toImage();
    const QColor highlight = grid->palette().color(QPalette::Active, QPalette::Highlight);
    // The pixel one in from the cell's left edge lies on the frame drawn around the selected cell.
    QCOMPARE(QColor(shot.pixel(grid->CellRect(1).topLeft() + QPoint(1, 40))), highlight);
    QVERIFY(QColor(shot.pixel(grid->CellRect(0).topLeft() + QPoint(1, 40))) != highlight);
    // Deletes files[1], the selected one. Selection stays at column 1, which now holds files[2],
    // so the second Delete removes files[2].
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(Names(form), (QStringList{files[0], files[2]}));
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(Names(form), QStringList{files[0]});
    // Undo brings back the last removed first, each at its place.
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Names(form), (QStringList{files[0], files[2]}));
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Names(form), files);
    QCOMPARE(grid->Col(), 1);
    // With nothing left to undo, Ctrl+Z changes nothing.
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Names(form), files);
  }

  void openFilterListsWhatLoads() {
    // Entries of the converted filter are separated by ";;", and the first entry lists every
    // picture type.
    const QString filter = QtFileFilter(QString::fromUtf8(TMainWindow::kOpenFilter));
    const QString all = filter.section(QStringLiteral(";;"), 0, 0);
    QCOMPARE(all, QStringLiteral(
                      "모든 그림 (*.bmp *.jpg *.jpeg *.gif *.png *.webp *.heic *.heif *.avif)"));
    // Every pattern of every entry is a kind that loads, and every kind that loads is offered.
    QStringList offered;
    // Captures the dot and lower-case letters after each "*", for example ".jpeg" from "*.jpeg".
    const QRegularExpression pattern(QStringLiteral("\\*(\\.[a-z]+)"));
    for (auto m = pattern.globalMatch(filter); m.hasNext();) {
      const QString ext = m.next().captured(1);
      // Each offered extension is checked by giving PictureFileKind a dummy name "a" plus that
      // extension.
      QVERIFY2(PictureFileKind(("a" + ext).toStdString()) != TPictureFileKind::pkNone,
               qPrintable(ext));
      offered << ext;
    }
    // The separator pattern accepts ", ", " ", " or " and ", or ". For example, a list like ".a,
    // .b or .c" splits into three extensions.
    for (const QString& ext : QString::fromLatin1(PictureFileExtensions())
                                  .split(QRegularExpression(QStringLiteral(",? (or )?")))) {
      // Exactly two: one in the all-pictures entry and one in its own entry. An extension listed
      // in a third entry would count 3 and fail.
      QVERIFY2(offered.count(ext) == 2, qPrintable(ext));  // in "all" and in its own entry
    }
  }
};

ZAZAV_WINDOW_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
