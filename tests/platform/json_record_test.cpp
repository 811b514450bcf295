/*
 * Checks that ParseJsonRecord fills a record from one flat object of strings, numbers, null and
 * booleans, turning string escapes into UTF-8 bytes, and that each listed input fails with a
 * message and an empty record.
 */
#include "platform/json_record.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

TEST(JsonRecord, ReadsFlatRecordsAndRefusesTheRest) {
    JsonRecord r;
    std::string error;
    ASSERT_TRUE(ParseJsonRecord(
        R"( {"a":"x\"\\\/\n\u00e9\ud83c\udfb5","b":-1.5e2,"c":null,"d":true,"e":false,"f":0} )", r, &error))
        << error;
    EXPECT_EQ(r["a"].text, "x\"\\/\n\xC3\xA9\xF0\x9F\x8E\xB5");
    EXPECT_EQ(r["b"].number, -150.0);
    EXPECT_EQ(r["c"].kind, JsonValue::kNull);
    EXPECT_TRUE(r["d"].boolean);
    EXPECT_EQ(r["e"].kind, JsonValue::kBool);
    EXPECT_FALSE(r["e"].boolean);
    // Each entry must be refused, among them nesting, a trailing comma, a repeated key, lone
    // surrogate escapes, an escaped NUL, a raw control byte, a cut-off UTF-8 sequence and an
    // overflowing number.
    const char* const hostile[] = {
        "", "[]", "{", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "{\"a\":1} x", "{\"a\":{\"b\":1}}", "{\"a\":[1]}",
        "{\"a\":1,\"a\":2}", "{\"a\":\"\\ud800\"}", "{\"a\":\"\\udc00x\"}", "{\"a\":\"\\u0000\"}", "{\"a\":\"\x01\"}",
        "{\"a\":\"\xC3\"}", "{\"a\":01}", "{\"a\":1e999}", "{\"a\":.5}", "{\"a\":\"\\x\"}", "{\"a\":nul}", "{\"a\":\"abc",
    };
    for (const char* text : hostile) {
        error.clear();
        EXPECT_FALSE(ParseJsonRecord(text, r, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        // r still holds the first parse's fields on the first pass, so this shows a failed parse
        // clears the record.
        EXPECT_TRUE(r.empty()) << text;
    }
}

}  // namespace
}  // namespace vl
