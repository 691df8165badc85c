/*
 * Checks how the schema parser resolves type names and words its errors. Each text follows the
 * same preamble, and the results are read from the parsed messages or from the exception.
 */
#include "messages/generator/schema.h"

#include <gmock/gmock.h>

#include <stdexcept>

namespace tyxlab::generator {
namespace {

const std::string kPreamble = "syntax = \"proto2\"; package p;\n";

TEST(Schema, ResolvesATypeFromTheInnermostScopeOutwards) {
  const Schema schema = ParseSchema(kPreamble + R"(
    message A { enum E { X = 0; } }
    message B {
      message A {}  // Hides the outer one.
      message C { optional A inner = 1; }
    }
    message D { repeated A.E outer = 1; })");
  // The search for A starts in B::C, goes on to B and finds B::A there, before it gets to the
  // outer A.
  EXPECT_EQ(schema.messages[1].messages[1].fields[0].type, "B::A");
  EXPECT_EQ(schema.messages[2].fields[0].type, "A::E");
}

TEST(Schema, NamesTheLineOfAMistake) {
  const struct {
    const char* text;
    const char* message;
  } kCases[] = {
      {"message A {\n optional double x = 1; }", "3: unknown type double"},
      {"message A { optional A self = 1; }", "2: unknown type A"},
      {"message A { required float x = 1; }", "2: expected optional"},
      {"message A { optional float x = 1a; }", "2: expected a number"},
      {"message A { optional float x = 1; optional bytes y = 1; }", "2: y has the number of x"},
      {"message A { enum E { // Cut off.", "2: unexpected end of file"},
  };
  for (const auto& test : kCases) {
    EXPECT_THAT([&] { ParseSchema(kPreamble + test.text); },
                testing::ThrowsMessage<std::runtime_error>(testing::StrEq(test.message)));
  }
}

}  // namespace
}  // namespace tyxlab::generator
