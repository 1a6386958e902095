// The windows' texts in the windows' language, and the small faults of loading and typing a size:
// decoder failures told in sentences, the save failure and the save dialog's type in Korean (and
// English), Qt's file-type words in Korean, the size fields' colour, the loading caption's count
// and the order of the refused files.
#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/application.h"
#include "app/composer_window.h"
#include "app/main_window.h"
#include "app/picture_loader.h"
#include "app/translations.h"
#include "app_test_support.h"
#include "support/jpeg_samples.h"

namespace zazav {

namespace {

QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
  QFile f(dir.filePath(QString::fromUtf8(name)));
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return f.fileName();
}

TImageSlotList SlotsOf(const QStringList& files) {
  TImageSlotList slots;
  for (const QString& f : files) slots.push_back(TImageSlot::Load(f.toStdString()));
  return slots;
}

bool ShownRefused(const QSpinBox* spin) {
  return spin->palette().color(QPalette::Text) == QColor(Qt::red);
}

}  // namespace

class TTextsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { TDialogScript::Install(); }
  void cleanup() { RemoveTranslations(); }

  // The decoders' known words become a sentence, without the words; unknown ones stay in
  // parentheses after a sentence.
  void decoderReasonsAreSentences_data() {
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("korean");
    QTest::addColumn<QString>("english");
    QTest::newRow("empty jpeg") << "JPEG error: Empty input file"
                                << "읽을 수 없습니다: 빈 파일입니다."
                                << "cannot be read: the file is empty.";
    QTest::newRow("empty png") << "PNG error: Empty input file"
                               << "읽을 수 없습니다: 빈 파일입니다."
                               << "cannot be read: the file is empty.";
    QTest::newRow("png signature") << "PNG error: invalid signature"
                                   << "읽을 수 없습니다: PNG 파일이 아닙니다."
                                   << "cannot be read: this is not a PNG file.";
    QTest::newRow("not jpeg") << "JPEG error: Not a JPEG file: starts with 0x42 0x4d"
                              << "읽을 수 없습니다: JPEG 파일이 아닙니다."
                              << "cannot be read: this is not a JPEG file.";
    QTest::newRow("jpeg cut before any row")
        << "JPEG error: Premature end of JPEG file"
        << "읽을 수 없습니다: JPEG 파일이 중간에 끊겨 그림이 없습니다."
        << "cannot be read: the JPEG file ends before any of its picture.";
    QTest::newRow("png cut") << "PNG error: end of stream"
                             << "읽을 수 없습니다: 파일이 중간에 끊겼습니다."
                             << "cannot be read: the file ends too early.";
    QTest::newRow("too large") << "PNG image too large: 60000 x 60000"
                               << "읽을 수 없습니다: 그림이 너무 큽니다."
                               << "cannot be read: the picture is too large.";
    QTest::newRow("unknown") << "GIF error: odd block"
                             << "읽을 수 없습니다 (GIF error: odd block)"
                             << "cannot be read (GIF error: odd block)";
  }
  void decoderReasonsAreSentences() {
    QFETCH(QString, words);
    QFETCH(QString, korean);
    QFETCH(QString, english);
    QCOMPARE(UnreadableReason(words), korean);
    QVERIFY(InstallTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
    QCOMPARE(UnreadableReason(words), english);
  }

  // The same through the loader, from the decoders' own failures.
  void loadFailuresAreKorean() {
    QTemporaryDir dir;
    const TLoadResult empty =
        LoadPictureResult(WriteFile(dir, "empty.jpg", {}),
                          [](const std::string& name) { return TImageSlot::Load(name); });
    QCOMPARE(empty.Reason, QStringLiteral("읽을 수 없습니다: 빈 파일입니다."));
    const TLoadResult text =
        LoadPictureResult(WriteFile(dir, "text.png", QByteArray(64, 'x')),
                          [](const std::string& name) { return TImageSlot::Load(name); });
    QCOMPARE(text.Reason, QStringLiteral("읽을 수 없습니다: PNG 파일이 아닙니다."));
  }

  // A JPEG cut part-way loads with a warning naming the rows read; one cut before its first rows
  // is refused.
  void cutJpegLoadsWithAWarning() {
    QTemporaryDir dir;
    const std::vector<uint8_t> full = BusyJpeg64x128();
    const size_t scan = ScanDataStart(full);
    QVERIFY(scan != 0);
    const auto bytes = [&](size_t size) {
      return QByteArray(reinterpret_cast<const char*>(full.data()), static_cast<qsizetype>(size));
    };
    const QString cut = WriteFile(dir, "cut.jpg", bytes(full.size() * 6 / 10));
    const QString empty = WriteFile(dir, "early.jpg", bytes(scan + 4));
    const QString whole = WriteFile(dir, "whole.jpg", bytes(full.size()));
    TMainWindow form;
    form.AddFiles({cut, empty, whole});
    QTRY_VERIFY_WITH_TIMEOUT(!form.Loading(), kPatience);
    QCOMPARE(form.ImageCount(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(TDialogScript::Current().Messages.size(), 1, kPatience);
    const QString message = TDialogScript::Current().Messages[0];
    QVERIFY2(message.contains(QStringLiteral(
                 "early.jpg: 읽을 수 없습니다: JPEG 파일이 중간에 끊겨 그림이 없습니다.")),
             qPrintable(message));
    static const QRegularExpression partly(
        QStringLiteral("다음 파일은 일부만 읽었습니다:\n\ncut\\.jpg: 128줄 중 위의 (\\d+)줄만 "
                       "읽었습니다$"));
    const QRegularExpressionMatch m = partly.match(message);
    QVERIFY2(m.hasMatch(), qPrintable(message));
    QVERIFY(m.captured(1).toInt() > 0 && m.captured(1).toInt() < 128);
    QVERIFY(!message.contains(QStringLiteral("whole.jpg")));
  }

  // Qt's file dialog calls a folder by Korean words too.
  void fileDialogTypeIsKorean() {
    QVERIFY(LoadQtTranslations(*QCoreApplication::instance()));
    QTemporaryDir dir;
    QCOMPARE(QFileIconProvider().type(QFileInfo(dir.path())), QStringLiteral("폴더"));
  }

  // A save that fails says so in a sentence of the window's language and keeps the composer open;
  // the save dialog's type is named in that language.
  void saveFailureAndTypeAreTranslated_data() {
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("failure");
    QTest::newRow("korean") << false << "GIF 그림 (*.gif)"
                            << "\"/proc/banner.gif\" 파일을 저장할 수 없습니다. (";
    QTest::newRow("english") << true << "GIF image (*.gif)"
                             << "The file \"/proc/banner.gif\" cannot be saved. (";
  }
  void saveFailureAndTypeAreTranslated() {
    QFETCH(bool, english);
    QFETCH(QString, filter);
    QFETCH(QString, failure);
    if (english) QVERIFY(InstallTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
    QTemporaryDir dir;
    TComposerWindow form;
    TBannerSettings settings;
    settings.Width = 90;
    settings.Height = 90;
    form.ShowAndCompose(SlotsOf(WriteTestBitmaps(dir, 2)), settings);
    QTRY_VERIFY_WITH_TIMEOUT(!form.Composing(), kPatience);
    TDialogScript& script = TDialogScript::Current();
    script.SaveAnswer = QStringLiteral("/proc/banner.gif");
    QTest::mouseClick(form.findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    QCOMPARE(script.SaveFilter, filter);
    QCOMPARE(script.Messages.size(), 1);
    QVERIFY2(script.Messages[0].startsWith(failure), qPrintable(script.Messages[0]));
    QVERIFY(!script.Messages[0].contains(QStringLiteral("Cannot create")));
    QVERIFY(form.isVisible());
  }

  // A size typed in the size box that sets a refused field's value shows the field accepted.
  void fieldColourFollowsValidity() {
    TMainWindow form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* combo = form.findChild<QComboBox*>("SizeChoice");
    auto* width = form.findChild<QSpinBox*>("WidthField");
    combo->setCurrentIndex(2);
    Q_EMIT combo->activated(2);
    QVERIFY(width->isEnabled());
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, "50");
    QVERIFY(ShownRefused(width));
    combo->lineEdit()->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "300x250");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Tab);
    QCOMPARE(width->value(), 300);
    QCOMPARE(width->text(), QStringLiteral("300"));
    QVERIFY(!ShownRefused(width));
  }

  // Of 45 pictures only 40 can be added: the caption counts to 40. The refused files are listed
  // in the order they were given, whatever refused them.
  void captionCountsWhatFitsAndRefusalsKeepOrder() {
    QTemporaryDir dir;
    const QStringList good = WriteTestBitmaps(dir, 45);
    const QString damaged = WriteFile(dir, "damaged.png", "just some text\n");
    const QString other = WriteFile(dir, "notes.txt", "x");
    TMainWindow form;
    QStringList titles;
    connect(&form, &QWidget::windowTitleChanged, &form,
            [&titles](const QString& title) { titles << title; });
    form.AddFiles(QStringList{damaged} + good + QStringList{other});
    QTRY_VERIFY_WITH_TIMEOUT(!form.Loading(), kPatience);
    QCOMPARE(form.ImageCount(), 40);
    // "불러오는 중 done/total": 41 files are read (the damaged one gives its room to the next).
    static const QRegularExpression count(QStringLiteral("(\\d+)/(\\d+)$"));
    int last = -1;
    for (const QString& t : titles) {
      const QRegularExpressionMatch m = count.match(t);
      if (!m.hasMatch()) continue;
      QVERIFY2(m.captured(2).toInt() <= 41 && m.captured(1).toInt() <= m.captured(2).toInt(),
               qPrintable(t));
      last = m.captured(2).toInt() - m.captured(1).toInt();
    }
    QCOMPARE(last, 0);  // the count reached its end
    QTRY_COMPARE_WITH_TIMEOUT(TDialogScript::Current().Messages.size(), 1, kPatience);
    const QString message = TDialogScript::Current().Messages[0];
    QStringList order{QFileInfo(damaged).fileName()};
    for (int i = 40; i < 45; ++i) order << QFileInfo(good[i]).fileName();
    order << QFileInfo(other).fileName();
    qsizetype at = 0;
    for (const QString& name : order) {
      const qsizetype found = message.indexOf(QStringLiteral("\n") + name + QStringLiteral(": "));
      QVERIFY2(found >= at, qPrintable(name + " out of order in " + message));
      at = found;
    }
  }
};

}  // namespace zazav

ZAZAV_WINDOW_TEST_MAIN(zazav::TTextsTest)
#include "texts_test.moc"
