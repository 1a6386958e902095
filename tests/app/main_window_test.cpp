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
#include <QSpinBox>
#include <QUrl>

#include "app/thumbnail_grid.h"
#include "app_test_support.h"

using namespace zazav;

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  QStringList Names(const TForm1& form) {
    QStringList names;
    for (const auto& slot : form.ImageSlots()) names << QString::fromStdString(slot->FileName());
    return names;
  }

  void Drop(TForm1& form, const QStringList& files) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    mime.setUrls(urls);
    // As a file manager delivers it: the drag enters, then drops.
    QDragEnterEvent enter(QPoint(100, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(100, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    QVERIFY(drop.isAccepted());
  }

 private Q_SLOTS:
  void init() { TDialogScript::Install(); }

  void controlsArePlacedAndCaptioned() {
    TForm1 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("상품 zazav v 1.0"));
    QCOMPARE(form.size(), QSize(439, 282));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    struct Place {
      const char* name;
      QRect geometry;  // an empty size: only the position is fixed (labels size to their text)
      const char* text;
    };
    const Place places[] = {
        {"Panel1", QRect(8, 8, 321, 129), nullptr},
        {"DrawGrid1", QRect(8, 8, 297, 113), nullptr},
        {"Button1", QRect(336, 8, 89, 65), "이미지 추가"},
        {"Button2", QRect(336, 80, 89, 57), "완 료"},
        {"Label2", QRect(8, 144, 417, 12),
         "움직이는 배너에 사용될 이미지를 추가하세요. (더블클릭시 취소됩니다)"},
        {"GroupBox1", QRect(8, 168, 305, 65), nullptr},
        {"ComboBox1", QRect(16, 29, 81, 0), nullptr},
        {"Label3", QRect(104, 32, 0, 0), "가로 :"},
        {"SpinEdit2", QRect(144, 28, 49, 21), nullptr},
        {"Label4", QRect(205, 32, 0, 0), "세로 : "},
        {"SpinEdit3", QRect(240, 28, 49, 21), nullptr},
        {"GroupBox2", QRect(320, 168, 105, 65), nullptr},
        {"SpinEdit1", QRect(16, 28, 41, 21), nullptr},
        {"Label1", QRect(64, 32, 0, 0), "/10초"},
        {"WB_BANNER", QRect(8, 240, 417, 33), nullptr},
    };
    for (const Place& p : places) {
      const auto* w = form.findChild<QWidget*>(QString::fromLatin1(p.name));
      QVERIFY2(w != nullptr, p.name);
      QCOMPARE(w->pos(), p.geometry.topLeft());
      if (p.geometry.width() > 0) QCOMPARE(w->width(), p.geometry.width());
      if (p.geometry.height() > 0) QCOMPARE(w->height(), p.geometry.height());
      if (p.text == nullptr) continue;
      if (const auto* b = qobject_cast<const QPushButton*>(w)) {
        QCOMPARE(b->text(), QString::fromUtf8(p.text));
      } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
        QCOMPARE(l->text(), QString::fromUtf8(p.text));
      }
    }
    QCOMPARE(form.findChild<QGroupBox*>("GroupBox1")->title(), QStringLiteral(" 배너크기 "));
    QCOMPARE(form.findChild<QGroupBox*>("GroupBox2")->title(), QStringLiteral(" 전환속도 "));
    // Start: 130 x 130 chosen, both size fields disabled, delay 3 enabled; one empty column.
    const auto* combo = form.findChild<QComboBox*>("ComboBox1");
    QCOMPARE(combo->currentText(), QStringLiteral("130 x 130"));
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(2), QStringLiteral("직접입력"));
    QVERIFY(!form.findChild<QSpinBox*>("SpinEdit2")->isEnabled());
    QVERIFY(!form.findChild<QSpinBox*>("SpinEdit3")->isEnabled());
    QVERIFY(form.findChild<QSpinBox*>("SpinEdit1")->isEnabled());
    QCOMPARE(form.BannerWidth(), 130);
    QCOMPARE(form.BannerHeight(), 130);
    QCOMPARE(form.BannerDelay(), 3);
    QCOMPARE(form.DrawGrid()->ColCount(), 1);
  }

  void windowFontShowsHangul() {
    TForm1 form;
    const QFontInfo info(form.font());
    QCOMPARE(info.pixelSize(), 12);
    QVERIFY2(QFontDatabase::families(QFontDatabase::Korean).contains(info.family()),
             qPrintable(info.family()));
  }

  void addButtonLoadsSelectsAndStopsAtForty() {
    QTemporaryDir dir;
    const QStringList files = WriteTestBitmaps(dir, 41);
    TForm1 form;
    TDialogScript& script = TDialogScript::Current();
    script.OpenAnswers = files;
    for (int i = 0; i < 40; ++i) {
      QTest::mouseClick(form.findChild<QPushButton*>("Button1"), Qt::LeftButton);
      QCOMPARE(form.ImageCount(), i + 1);
      QCOMPARE(form.DrawGrid()->Col(), i);  // the newest is the current column
    }
    QCOMPARE(form.DrawGrid()->ColCount(), 40);
    QCOMPARE(script.OpenCalls, 40);
    QVERIFY(script.Messages.isEmpty());
    // The 41st: the limit message, and no dialog.
    QTest::mouseClick(form.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    QCOMPARE(script.Messages, QStringList{QStringLiteral("이미지는 최대 40개까지 등록가능합니다")});
    QCOMPARE(script.OpenCalls, 40);
    QCOMPARE(form.ImageCount(), 40);
  }

  void dropLoadsTheFirstFortyInOrder() {
    QTemporaryDir dir;
    const QStringList files = WriteTestBitmaps(dir, 45);
    TForm1 form;
    Drop(form, files);
    QTRY_COMPARE(form.ImageCount(), 40);
    QTest::qWait(20);
    QCOMPARE(Names(form), files.mid(0, 40));
    QVERIFY(TDialogScript::Current().Messages.isEmpty());
  }

  void extensionsDecideWhatLoads() {
    QTemporaryDir dir;
    // The same BMP bytes under different names: any letter case of .bmp loads, names the
    // composer does not read are ignored without a message.
    const QString source = dir.filePath("src.bmp");
    WriteTestBitmap(source, 20, 10, 1);
    const QStringList loaded{"a.BMP", "b.Bmp"};
    const QStringList ignored{"c.tiff", "d.ico", "noextension", "e.bmp.txt"};
    for (const QString& name : loaded + ignored) QFile::copy(source, dir.filePath(name));
    TForm1 form;
    for (const QString& name : loaded + ignored) {
      QCOMPARE(form.LoadImageFile(dir.filePath(name)), loaded.contains(name));
    }
    QCOMPARE(form.ImageCount(), 2);
    QCOMPARE(form.DrawGrid()->ColCount(), 2);
  }

  void unreadableFileTakesNoSlotAndStopsADrop() {
    QTemporaryDir dir;
    const QStringList good = WriteTestBitmaps(dir, 3);
    const QString broken = dir.filePath("broken.jpg");
    {
      QFile f(broken);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("not a JPEG at all");
    }
    const QString missing = dir.filePath("missing.gif");
    TForm1 form;
    TDialogScript& script = TDialogScript::Current();
    // Through the add button: a message naming the file, no slot, no extra column.
    for (const QString& bad : {broken, missing}) {
      script.Messages.clear();
      script.OpenAnswers = {bad};
      QTest::mouseClick(form.findChild<QPushButton*>("Button1"), Qt::LeftButton);
      QCOMPARE(form.ImageCount(), 0);
      QCOMPARE(form.DrawGrid()->ColCount(), 1);
      QCOMPARE(script.Messages.size(), 1);
      QVERIFY2(script.Messages[0].contains(bad), qPrintable(script.Messages[0]));
    }
    // A drop stops at the failing file.
    script.Messages.clear();
    Drop(form, {good[0], broken, good[1], good[2]});
    QTRY_COMPARE(script.Messages.size(), 1);
    QCOMPARE(Names(form), QStringList{good[0]});
  }

  void doubleClickRemovesTheCurrentPicture() {
    QTemporaryDir dir;
    const QStringList files = WriteTestBitmaps(dir, 3);
    TForm1 form;
    form.show();
    TThumbnailGrid* grid = form.DrawGrid();
    // With nothing collected a double-click does nothing.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(0).center());
    QCOMPARE(form.ImageCount(), 0);
    for (const QString& f : files) QVERIFY(form.LoadImageFile(f));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(0).center());
    QCOMPARE(Names(form), files.mid(1));
    QCOMPARE(grid->ColCount(), 2);
    // Removing the rest leaves one empty column.
    grid->SetCol(1);
    form.DrawGrid1DblClick();
    form.DrawGrid1DblClick();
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
    TForm1 form;
    QVERIFY(form.LoadImageFile(file));
    const QImage grid = form.DrawGrid()->viewport()->grab().toImage();
    const QRect cell = form.DrawGrid()->CellRect(0);
    QCOMPARE(QColor(grid.pixel(cell.left() + 10, cell.top() + 80)), QColor(Qt::red));
    QCOMPARE(QColor(grid.pixel(cell.left() + 80, cell.top() + 10)), QColor(Qt::blue));
    QCOMPARE(QColor(grid.pixel(cell.right() + 30, cell.top() + 10)), QColor(Qt::white));
  }

  void sizeChoiceSetsAndEnablesTheFields() {
    TForm1 form;
    auto* combo = form.findChild<QComboBox*>("ComboBox1");
    auto* width = form.findChild<QSpinBox*>("SpinEdit2");
    auto* height = form.findChild<QSpinBox*>("SpinEdit3");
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
        Q_EMIT combo->activated(s.item);
      }
      QCOMPARE(width->value(), s.expectWidth);
      QCOMPARE(height->value(), s.expectHeight);
      QCOMPARE(width->isEnabled(), s.enabled);
      QCOMPARE(height->isEnabled(), s.enabled);
    }
    QCOMPARE(form.BannerWidth(), 130);
    // Typed text that is no item: values stay, the fields are disabled.
    width->setValue(300);
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), "7");
    QCOMPARE(width->value(), 300);
    QVERIFY(!width->isEnabled());
    // Ranges: sizes 90 to 999, delay 1 to 99.
    QCOMPARE(width->minimum(), 90);
    QCOMPARE(width->maximum(), 999);
    QCOMPARE(form.findChild<QSpinBox*>("SpinEdit1")->minimum(), 1);
    QCOMPARE(form.findChild<QSpinBox*>("SpinEdit1")->maximum(), 99);
  }

  void finishWithoutPicturesShowsAMessage() {
    TForm1 form;
    QTest::mouseClick(form.findChild<QPushButton*>("Button2"), Qt::LeftButton);
    QCOMPARE(TDialogScript::Current().Messages, QStringList{QStringLiteral("이미지가 없습니다")});
  }

  void openFilterTakesQtForm() {
    QCOMPARE(QtFileFilter(QString::fromLatin1(TForm1::kOpenFilter)),
             QStringLiteral("All (*.gif *.cur *.pcx *.ani *.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;"
                            "GIF Image (*.gif);;JPEG Image File (*.jpg);;"
                            "JPEG Image File (*.jpeg);;Bitmaps (*.bmp)"));
  }
};

ZAZAV_WINDOW_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
