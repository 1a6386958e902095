// What the banner page may ask of the program: its two marker comments, and the checks that an
// address and a height pass before the program obeys them.
#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>
#include <optional>

namespace zazav {

inline constexpr QStringView kHeightMarkerStart = u"<!-- HEIGHT:[";
inline constexpr QStringView kAddressMarkerStart = u"<!-- URL:[";
inline constexpr QStringView kMarkerEnd = u"] -->";

// Longest address the strip hands to the browser.
inline constexpr qsizetype kMaxBannerAddressLength = 2000;

// The texts of the page's markers, trimmed; empty when a marker is absent or blank.
struct BannerMarkers {
  QString height;
  QString address;
};

// `text` without its leading and trailing blanks and control characters (everything up to U+0020).
QString TrimBlanks(QStringView text);

// Both markers of the root element's markup; the first marker of each kind counts.
BannerMarkers ReadBannerMarkers(QStringView markup);

// The banner page on `host` ("name" or "name:port"); empty when `host` is empty or not of that
// form.
QUrl BannerPageAddress(QStringView host);

// True when `page` has the scheme, host and port of `bannerPage`.
bool IsSameOrigin(const QUrl& page, const QUrl& bannerPage);

// The address of an address marker when the browser may be sent there: an absolute http or https
// address with a host, no control characters and at most kMaxBannerAddressLength characters.
std::optional<QUrl> CheckBannerAddress(QStringView text);

// The strip height of a height marker: a whole decimal number from 0 to `screenHeight`.
std::optional<int> CheckStripHeight(QStringView text, int screenHeight);

}  // namespace zazav
