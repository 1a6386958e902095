// The banner page's marker extraction and the checks its requests pass.
#include "app/banner_page_rules.h"

#include <QTest>

#include "app/extract_between.h"

using namespace zazav;

// Table-driven checks of the banner page's rules: marker extraction, blank trimming, address and
// height validation, the page address built from a host, and the same-origin test.
class BannerPageRulesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The expected values follow one rule. ExtractBetween finds the first start, then the first end
  // after that start, and returns the text between them. When either marker is not found, the
  // result is empty.
  void extractBetween_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("expected");
    QTest::newRow("between") << "a<[x]>b"
                             << "<["
                             << "]>"
                             << "x";
    QTest::newRow("first start and first end after it") << "[1] [2]"
                                                        << "["
                                                        << "]"
                                                        << "1";
    QTest::newRow("end before start is not used") << "] [1]"
                                                  << "["
                                                  << "]"
                                                  << "1";
    QTest::newRow("start missing") << "a 1] b"
                                   << "["
                                   << "]"
                                   << "";
    QTest::newRow("end missing") << "a [1 b"
                                 << "["
                                 << "]"
                                 << "";
    // The marker search is case-sensitive, so an upper-case start does not match lower-case text.
    QTest::newRow("case-sensitive start") << "<!-- height:[60] -->"
                                          << "<!-- HEIGHT:["
                                          << "] -->"
                                          << "";
    QTest::newRow("empty start: from the beginning") << "60] -->"
                                                     << ""
                                                     << "] -->"
                                                     << "60";
    // An empty end marker counts as not found, so the result is empty even though the start is
    // present.
    QTest::newRow("empty end: never found") << "[60] -->"
                                            << "["
                                            << ""
                                            << "";
    QTest::newRow("both empty") << "abc"
                                << ""
                                << ""
                                << "";
    QTest::newRow("markers touch") << "[]"
                                   << "["
                                   << "]"
                                   << "";
    // The search for the end begins after the whole start marker. Here "] -->" follows it at once,
    // so the result is empty.
    QTest::newRow("overlapping markers") << "<!-- X:[] -->"
                                         << "<!-- X:["
                                         << "] -->"
                                         << "";
    QTest::newRow("empty source") << ""
                                  << "["
                                  << "]"
                                  << "";
    QTest::newRow("non-ASCII text") << "<!-- URL:[http://예.kr] -->"
                                    << "<!-- URL:["
                                    << "] -->"
                                    << "http://예.kr";
  }
  void extractBetween() {
    QFETCH(QString, source);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, expected);
    QCOMPARE(ExtractBetween(source, start, end), expected);
  }

  // Markers are read only in upper case and are trimmed of blanks and control characters. Only the
  // first HEIGHT marker is used.
  void readBannerMarkers_data() {
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("address");
    QTest::newRow("blanks and control characters trimmed")
        << "<html><!-- HEIGHT:[ \t120\r\n ] --><!-- URL:[\x01 http://a.b/ \x1f] --></html>"
        << "120"
        << "http://a.b/";
    QTest::newRow("inner blanks kept") << "<!-- HEIGHT:[1 2] -->"
                                       << "1 2"
                                       << "";
    QTest::newRow("blank address") << "<!-- URL:[    ] --><!-- HEIGHT:[5] -->"
                                   << "5"
                                   << "";
    QTest::newRow("two height markers") << "<!-- HEIGHT:[50] --><!-- HEIGHT:[70] -->"
                                        << "50"
                                        << "";
    // Neither marker has "] -->" after it, so both values stay empty.
    QTest::newRow("no end text") << "<!-- HEIGHT:[60 --><!-- URL:[http://a.b/ -->"
                                 << ""
                                 << "";
    QTest::newRow("lower case") << "<!-- height:[60] --><!-- url:[http://a.b/] -->"
                                << ""
                                << "";
    // The end text of a marker without its own is the next marker's.
    QTest::newRow("end text borrowed") << "<!-- HEIGHT:[60 <!-- URL:[x] -->"
                                       << "60 <!-- URL:[x"
                                       << "x";
  }
  void readBannerMarkers() {
    QFETCH(QString, markup);
    QFETCH(QString, height);
    QFETCH(QString, address);
    const BannerMarkers markers = ReadBannerMarkers(markup);
    QCOMPARE(markers.height, height);
    QCOMPARE(markers.address, address);
  }

  // The trimmed range stops at U+0020. Characters above it, such as DEL (0x7f) or Unicode spaces,
  // are kept.
  void trimKeepsNonAsciiBlanks() {
    // Only U+0000 to U+0020 are trimmed; a no-break space or ideographic space is text.
    QCOMPARE(TrimBlanks(u"\u00a0x\u3000"), QStringLiteral("\u00a0x\u3000"));
    QCOMPARE(TrimBlanks(u" \x7f "), QStringLiteral("\x7f"));
    // A string made only of blanks trims to an empty QString.
    QCOMPARE(TrimBlanks(u"  "), QString());
  }

  // Accepted addresses are absolute http or https URLs, with the scheme in any case, a non-empty
  // host and no control or DEL characters, up to 2000 characters long.
  void checkBannerAddress_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("http") << "http://example.com/offer?id=7" << true;
    QTest::newRow("https, upper-case scheme") << "HTTPS://example.com/" << true;
    QTest::newRow("with port") << "http://example.com:8080/x" << true;
    QTest::newRow("Korean path") << "http://example.com/상품" << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("javascript with a host") << "javascript://example.com/%0Aalert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("relative path") << "/banner/other.php" << false;
    QTest::newRow("no scheme") << "example.com/x" << false;
    QTest::newRow("ftp") << "ftp://example.com/x" << false;
    QTest::newRow("http without host") << "http:///x" << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    QTest::newRow("control character inside") << "http://example.com/a\nb" << false;
    QTest::newRow("delete character inside") << "http://example.com/a\x7f" << false;
    QTest::newRow("2000 characters") << "http://e.com/" + QString(1987, u'a') << true;
    QTest::newRow("2001 characters") << "http://e.com/" + QString(1988, u'a') << false;
    QTest::newRow("empty") << "" << false;
  }
  void checkBannerAddress() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const std::optional<QUrl> url = CheckBannerAddress(text);
    QCOMPARE(url.has_value(), accepted);
    // An accepted URL has a scheme beginning with "http", which covers both http and https.
    if (accepted) QCOMPARE(url->scheme().left(4), QStringLiteral("http"));
  }

  // Heights are plain ASCII decimal with an optional sign, from 0 up to the given limit. The sign
  // is allowed only if the value is still inside that range, so "-0" gives 0. Values that
  // overflow, fractions, "$" hex, inner blanks and full-width digits are all refused.
  void checkStripHeight_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");  // -1: refused
    QTest::newRow("plain") << "120" << 120;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("plus sign") << "+60" << 60;
    QTest::newRow("minus zero") << "-0" << 0;
    QTest::newRow("leading zeros") << "0060" << 60;
    QTest::newRow("screen height") << "600" << 600;
    QTest::newRow("above the screen") << "601" << -1;
    QTest::newRow("negative") << "-5" << -1;
    QTest::newRow("huge") << "99999999999999999999999" << -1;
    QTest::newRow("letters") << "12a" << -1;
    QTest::newRow("decimal point") << "12.5" << -1;
    QTest::newRow("hexadecimal") << "$1F" << -1;
    QTest::newRow("inner blank") << "1 2" << -1;
    QTest::newRow("sign alone") << "-" << -1;
    QTest::newRow("full-width digits") << "１２" << -1;
  }
  void checkStripHeight() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    // 600 is the upper limit, so "600" passes and "601" does not.
    const std::optional<int> height = CheckStripHeight(text, 600);
    QCOMPARE(height.value_or(-1), expected);
  }

  // The host may carry a port, and the path and query are always appended the same way. Any user,
  // path, query, scheme, blank or non-numeric port makes the result an empty URL, whose toString
  // is empty.
  void bannerPageAddress_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expected");  // empty: refused
    QTest::newRow("name") << "banner.example.com"
                          << "http://banner.example.com/banner/mavrel.php?VER=20060227";
    QTest::newRow("address and port") << "127.0.0.1:8080"
                                      << "http://127.0.0.1:8080/banner/mavrel.php?VER=20060227";
    // An IPv6 host keeps its brackets, and the port follows them.
    QTest::newRow("IPv6 and port") << "[::1]:81"
                                   << "http://[::1]:81/banner/mavrel.php?VER=20060227";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("path") << "example.com/evil"
                          << "";
    QTest::newRow("query") << "example.com?x=1#"
                           << "";
    QTest::newRow("user") << "user@example.com"
                          << "";
    QTest::newRow("scheme") << "https://example.com"
                            << "";
    QTest::newRow("blank") << "exa mple.com"
                           << "";
    QTest::newRow("bad port") << "example.com:http"
                              << "";
    QTest::newRow("line break") << "example.com\n"
                                << "";
  }
  void bannerPageAddress() {
    QFETCH(QString, host);
    QFETCH(QString, expected);
    QCOMPARE(BannerPageAddress(host).toString(), expected);
  }

  // Each page is compared with a fixed banner URL on port 8080. Scheme and port must match
  // exactly, and the host must match apart from case.
  void isSameOrigin_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("same");
    QTest::newRow("other page of the server") << "http://b.example:8080/other.html" << true;
    QTest::newRow("host in upper case") << "http://B.EXAMPLE:8080/" << true;
    QTest::newRow("other port") << "http://b.example:8081/banner/mavrel.php" << false;
    // A page with no port uses http's default of 80, which is not the reference's 8080.
    QTest::newRow("default port") << "http://b.example/banner/mavrel.php" << false;
    QTest::newRow("https") << "https://b.example:8080/" << false;
    QTest::newRow("other host") << "http://evil.example:8080/" << false;
    QTest::newRow("sub-domain") << "http://x.b.example:8080/" << false;
    QTest::newRow("error page") << "chrome-error://chromewebdata/" << false;
    QTest::newRow("blank page") << "about:blank" << false;
    QTest::newRow("data") << "data:text/html,x" << false;
  }
  void isSameOrigin() {
    QFETCH(QString, page);
    QFETCH(bool, same);
    QCOMPARE(IsSameOrigin(QUrl(page), QUrl("http://b.example:8080/banner/mavrel.php?VER=20060227")),
             same);
  }
  // An explicit :80 and an omitted http port count as the same origin.
  void defaultPortIsTheSameOrigin() {
    QVERIFY(IsSameOrigin(QUrl("http://b.example:80/x"), QUrl("http://b.example/banner")));
  }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(BannerPageRulesTest)
#include "banner_page_rules_test.moc"
