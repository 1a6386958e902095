#include "cli/json.h"

#include <gtest/gtest.h>

#include <string>

namespace zazav {
namespace {

TEST(Json, StringsAreEscapedAndAlwaysValidUtf8) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ now", "\"say \\\"hi\\\" \\\\ now\""},
      {"a\nb\tc\rd\b\f", "\"a\\nb\\tc\\rd\\b\\f\""},
      {std::string("nul\0x\x1f\x7f", 7), "\"nul\\u0000x\\u001f\\u007f\""},
      {"\xEC\x83\x81\xED\x92\x88 zazav", "\"\xEC\x83\x81\xED\x92\x88 zazav\""},  // 상품
      {"caf\xE9", "\"caf\\u00e9\""},                                             // Latin-1 byte
      {"\xC0\xAF", "\"\\u00c0\\u00af\""},                                        // overlong '/'
      {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},                             // surrogate
      {"\xE2\x82", "\"\\u00e2\\u0082\""},                                        // cut short
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},                              // 4-byte sequence
  };
  // Streaming c.in after the expectation names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.in), c.want) << c.in;
}

TEST(Json, WriterPlacesCommasAndNests) {
  TJsonWriter w;
  // Each call returns the writer, so calls chain. The writer decides where commas go: before every
  // key after the first, and between array elements, including after a nested object.
  w.BeginObject().Key("n").Int(-3).Key("ok").Bool(true).Key("list").BeginArray();
  w.BeginObject().Key("k\"").String("v").EndObject().Int(1).Null();
  w.EndArray().Key("empty").BeginArray().EndArray();
  // IntOrNull writes the number when the optional holds one and the literal null when it is empty.
  w.Key("some").IntOrNull(7).Key("none").IntOrNull(std::nullopt).EndObject();
  EXPECT_EQ(w.Text(),
            R"({"n":-3,"ok":true,"list":[{"k\"":"v"},1,null],"empty":[],"some":7,"none":null})");
}

}  // namespace
}  // namespace zazav
