/*
 * Reads the banner page's height and address markers and decides what the program may obey. It
 * trims the marker texts, builds the banner page address from a host, and compares origins. It
 * accepts an address only as absolute http or https, and a height only as a plain decimal number
 * within the screen.
 */
#include "app/banner_page_rules.h"

#include "app/extract_between.h"

namespace zazav {
namespace {

// The space character counts as blank here; characters above U+0020 do not.
bool IsBlankOrControl(QChar c) {
  return c.unicode() <= 0x20;
}

bool HasControlCharacter(QStringView text) {
  for (QChar c : text) {
    // Unlike the blank test, the space is allowed here; only C0 controls and DEL count.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  }
  return false;
}

}  // namespace

// Example: "  12\n" becomes "12"; text made wholly of blanks becomes empty.
QString TrimBlanks(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && IsBlankOrControl(text[begin])) ++begin;
  while (end > begin && IsBlankOrControl(text[end - 1])) --end;
  return text.mid(begin, end - begin).toString();
}

BannerMarkers ReadBannerMarkers(QStringView markup) {
  return {TrimBlanks(ExtractBetween(markup, kHeightMarkerStart, kMarkerEnd)),
          TrimBlanks(ExtractBetween(markup, kAddressMarkerStart, kMarkerEnd))};
}

QUrl BannerPageAddress(QStringView host) {
  // The host is pasted into address text, so control characters are refused before parsing.
  if (host.isEmpty() || HasControlCharacter(host)) return {};
  // StrictMode makes invalid characters in the pasted text fail the parse. For example,
  // "name:8080" passes, while "name/x" turns the path into "/x/banner/mavrel.php" and is refused.
  QUrl url(QStringLiteral("http://") + host.toString() +
               QStringLiteral("/banner/mavrel.php?VER=20060227"),
           QUrl::StrictMode);
  // Anything but a name and an optional port (a path, a user name, a second query) changes the
  // parts after the host.
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
      url.path() != u"/banner/mavrel.php" || url.query() != u"VER=20060227" || url.hasFragment()) {
    return {};
  }
  return url;
}

bool IsSameOrigin(const QUrl& page, const QUrl& bannerPage) {
  if (!page.isValid() || !bannerPage.isValid()) return false;
  const QString scheme = page.scheme().toLower();
  if (scheme != bannerPage.scheme().toLower()) return false;
  const int defaultPort = scheme == u"https" ? 443 : 80;
  return page.host().compare(bannerPage.host(), Qt::CaseInsensitive) == 0 &&
         !page.host().isEmpty() && page.port(defaultPort) == bannerPage.port(defaultPort);
}

std::optional<QUrl> CheckBannerAddress(QStringView text) {
  // The length limit and the control character check apply to the raw text, before any parsing.
  if (text.isEmpty() || text.size() > kMaxBannerAddressLength || HasControlCharacter(text)) {
    return std::nullopt;
  }
  QUrl url(text.toString(), QUrl::TolerantMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
    return std::nullopt;
  }
  return url;
}

std::optional<int> CheckStripHeight(QStringView text, int screenHeight) {
  qsizetype i = 0;
  bool negative = false;
  // Accepts one leading sign. A lone sign, or empty text, has no digits and is refused at the next
  // check.
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i == text.size()) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    // Stops at the first digit that goes over the limit. With a screen height of 1080, "1200"
    // fails at 1200, while "300" gives 300.
    if (value > screenHeight) return std::nullopt;  // also keeps the sum far from overflow
  }
  // "-0" and "+0" are taken as 0; any other negative number is refused.
  if (negative && value != 0) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace zazav
