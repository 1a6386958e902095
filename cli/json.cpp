#include "cli/json.h"

#include <cstdio>

namespace zazav {

namespace {

// Length of the valid UTF-8 sequence starting at i, or 0 when the bytes there are not one.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  size_t n;
  uint32_t cp;
  // ASCII returns before any lead-byte check. 0xC0 and 0xC1 are left out below because they could
  // only start overlong two-byte forms, so n == 2 needs no overlong test later.
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, e.g. "\xE2\x82" at the end has n = 3 but
  // only two bytes.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // For the euro sign E2 82 AC: cp goes 0x2, then 0x82, then 0x20AC, which passes the checks
    // below, so the length is 3.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF are not valid.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return n;
}

void AppendEscapedCodeUnit(std::string& out, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", value);
  out += buffer;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = Utf8SequenceLength(text, i);
    if (n == 0) {
      AppendEscapedCodeUnit(out, c);  // a stray byte, read as Latin-1
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // DEL is escaped along with the C0 controls.
        if (c < 0x20 || c == 0x7F) {
          AppendEscapedCodeUnit(out, c);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

void TJsonWriter::BeforeValue() {
  if (needComma_) text_ += ',';
  needComma_ = true;
}

// A container counts as a value in its parent, so it gets a comma first. Clearing the flag
// afterwards keeps a comma off its first member.
TJsonWriter& TJsonWriter::Open(char bracket) {
  BeforeValue();
  text_ += bracket;
  needComma_ = false;
  return *this;
}

// No comma is written before a closing bracket. Setting the flag puts one before a sibling that
// follows the container.
TJsonWriter& TJsonWriter::Close(char bracket) {
  text_ += bracket;
  needComma_ = true;
  return *this;
}

TJsonWriter& TJsonWriter::BeginObject() {
  return Open('{');
}
TJsonWriter& TJsonWriter::EndObject() {
  return Close('}');
}
TJsonWriter& TJsonWriter::BeginArray() {
  return Open('[');
}
TJsonWriter& TJsonWriter::EndArray() {
  return Close(']');
}

// Clearing the flag sets the value straight after the colon. BeginObject, Key("a"), Int(1),
// Key("b"), Null(), EndObject gives {"a":1,"b":null}.
TJsonWriter& TJsonWriter::Key(std::string_view key) {
  BeforeValue();
  text_ += JsonString(key);
  text_ += ':';
  needComma_ = false;
  return *this;
}

TJsonWriter& TJsonWriter::String(std::string_view value) {
  BeforeValue();
  text_ += JsonString(value);
  return *this;
}

TJsonWriter& TJsonWriter::Int(int64_t value) {
  BeforeValue();
  text_ += std::to_string(value);
  return *this;
}

TJsonWriter& TJsonWriter::IntOrNull(std::optional<int64_t> value) {
  return value ? Int(*value) : Null();
}

TJsonWriter& TJsonWriter::Bool(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
  return *this;
}

TJsonWriter& TJsonWriter::Null() {
  BeforeValue();
  text_ += "null";
  return *this;
}

}  // namespace zazav
