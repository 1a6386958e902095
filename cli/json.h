// A small JSON writer for the command line's reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zazav {

// text as a JSON string literal, quotes included. Valid UTF-8 passes through; quotes,
// backslashes and control characters are escaped; a byte that is not part of valid UTF-8 (GIF
// comments carry any bytes) becomes the code point of the same value, as Latin-1 would read it.
std::string JsonString(std::string_view text);

// Builds one JSON value with commas placed automatically. Keys and strings are escaped.
class TJsonWriter {
 public:
  TJsonWriter& BeginObject();
  TJsonWriter& EndObject();
  TJsonWriter& BeginArray();
  TJsonWriter& EndArray();
  TJsonWriter& Key(std::string_view key);
  TJsonWriter& String(std::string_view value);
  TJsonWriter& Int(int64_t value);
  // Int of the value, null when there is none.
  TJsonWriter& IntOrNull(std::optional<int64_t> value);
  TJsonWriter& Bool(bool value);
  TJsonWriter& Null();

  const std::string& Text() const { return text_; }

 private:
  void BeforeValue();
  // The opening or closing bracket of an object or an array.
  TJsonWriter& Open(char bracket);
  TJsonWriter& Close(char bracket);

  std::string text_;
  bool needComma_ = false;
};

}  // namespace zazav
