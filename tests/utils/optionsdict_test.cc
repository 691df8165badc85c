/*
 * Checks the option dictionary and the text format that fills it. Strings are parsed into typed
 * values and nested groups, and lookups then search a dictionary, its aliases and its parents for
 * a value of the requested type. Reads are tracked too, so that options nobody has read can be
 * reported by their full path.
 */
#include "utils/optionsdict.h"

#include "support/matchers.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using testing::ElementsAre;
using testing::EndsWith;

// The search goes from child to its alias, then parent, then root, giving 4, 3, 2 and 1. For d,
// the child's 4.5 is a float, so an int lookup passes over it to the root's 1. An alias's own
// parents are not searched, so e falls back to 9. A value counts as default when it is found only
// at the root, as d is but c is not.
TEST(OptionsDict, TheNearestValueOfTheTypeWins) {
  OptionsDict root;
  root.AddSubdictFromString("a=1,b=1,c=1,d=1,parent(a=2,b=2,c=2,child(a=4,d=4.5))");
  OptionsDict other;
  other.AddSubdictFromString("e=3,alias(a=3,b=3)");
  OptionsDict& child = *root.GetMutableSubdict("parent")->GetMutableSubdict("child");
  child.AddAliasDict(&other.GetSubdict("alias"));

  EXPECT_EQ(child.Get<int>("a"), 4);
  EXPECT_EQ(child.Get<int>("b"), 3);
  EXPECT_EQ(child.Get<int>("c"), 2);
  EXPECT_EQ(child.Get<int>("d"), 1);
  EXPECT_EQ(child.GetOrDefault("e", 9), 9);
  EXPECT_THAT([&] { child.Get<float>("a"); }, Raises("Key [a] was not set in options."));
  EXPECT_FALSE(child.IsDefault<int>("c"));
  EXPECT_TRUE(child.IsDefault<int>("d"));
}

TEST(OptionsDict, CopiedValuesAreThoseOfALookupAndStayAsTheyWere) {
  OptionsDict root;
  root.AddSubdictFromString("a=1,b=1,s=old,alias(a=2,b=2),child(a=3)");
  OptionsDict& child = *root.GetMutableSubdict("child");
  child.AddAliasDict(&root.GetSubdict("alias"));

  OptionsDict copy;
  // Flattens what child can see: its own a=3, the alias's b=2 ahead of the root's b=1, and s from
  // the root.
  copy.CopyVisibleValues(child);
  child.Set("a", 9);
  root.Set<std::string>("s", "new");
  EXPECT_EQ(copy.Get<int>("a"), 3);
  EXPECT_EQ(copy.Get<int>("b"), 2);
  EXPECT_EQ(copy.Get<std::string>("s"), "old");
}

TEST(OptionsDict, ReportsValuesUntilTheyAreRead) {
  OptionsDict dict;
  dict.AddSubdictFromString("s=text,f=1.5,(x=y)");
  const auto check = [&] { dict.CheckAllOptionsRead("blas"); };

  EXPECT_THAT(check, Raises("Unknown floating point option: blas.f"));
  dict.Get<float>("f");
  dict.Get<std::string>("s");
  EXPECT_THAT(check, Raises("Unknown string option: blas.[0].x"));
  // Reading through a copy also counts as a read in the original.
  const OptionsDict copy = dict.GetSubdict("[0]");
  copy.Get<std::string>("x");
  EXPECT_NO_THROW(check());
  // Setting a value again makes it unread.
  dict.Set("f", 2.5f);
  EXPECT_THAT([&] { dict.CheckAllOptionsRead(""); }, Raises("Unknown floating point option: f"));
  dict.AddSubdictFromString("g(n=1,(b=true))");
  // Reaches nested groups as well, including the unnamed one inside g.
  dict.MarkAllRead();
  EXPECT_NO_THROW(check());
}

TEST(OptionString, TypesValuesByTheirLook) {
  OptionsDict dict;
  // Numbers may carry a tail that is dropped, so 5x gives 5 and 0x10 gives 0. Only lowercase true
  // is a bool, quotes force a string, and a trailing comma is allowed.
  dict.AddSubdictFromString(
      R"( i=5x, hex=0x10, f=-.5, e=1e3, b=true, s=True, q='true', 'my key'="x,'y", p=/a/b-c.d, )");
  EXPECT_EQ(dict.Get<int>("i"), 5);
  EXPECT_EQ(dict.Get<int>("hex"), 0);
  EXPECT_EQ(dict.Get<float>("f"), -0.5f);
  EXPECT_EQ(dict.Get<float>("e"), 1000.0f);
  EXPECT_TRUE(dict.Get<bool>("b"));
  EXPECT_EQ(dict.Get<std::string>("s"), "True");
  EXPECT_EQ(dict.Get<std::string>("q"), "true");
  EXPECT_EQ(dict.Get<std::string>("my key"), "x,'y");
  EXPECT_EQ(dict.Get<std::string>("p"), "/a/b-c.d");
}

TEST(OptionString, NumbersUnnamedGroupsAfterThoseThereAre) {
  OptionsDict dict;
  dict.AddSubdictFromString("(a=1),bare,Named()");
  // Counting continues across calls: [0] came from the first string, so these become [1] and [2].
  dict.AddSubdictFromString("(a=2),(a=3)");
  EXPECT_THAT(dict.ListSubdicts(), ElementsAre("Named", "[0]", "[1]", "[2]", "bare"));
  EXPECT_EQ(dict.GetSubdict("[2]").Get<int>("a"), 3);
  EXPECT_THAT([&] { dict.AddSubdictFromString("bare"); },
              Raises("Subdictionary already exists: bare"));
}

TEST(OptionString, SaysWhereItIsMalformed) {
  // The offset is where the offending token starts, as with b at 4 in "a=1 b=2", or the end of the
  // text when something is left open, as in "(a=1".
  const struct {
    const char* text;
    int offset;
    const char* reason;
  } kCases[] = {
      {"a=+5", 2, "Unable to parse token"},
      {"a=.x", 2, "Unable to parse number"},
      {"a=99999999999", 2, "Unable to parse number"},
      {"a='abc", 6, "String is not closed at end of line"},
      {"a=(b=1)", 2, "Expected value"},
      {"(a=1", 4, "Expected token #5"},
      {"a=1 b=2", 4, "Expected token #8"},
      {",", 0, "Expected token #8"},
  };
  for (const auto& test : kCases) {
    EXPECT_THAT([&] { OptionsDict().AddSubdictFromString(test.text); },
                Raises(StrCat("Unable to parse config at offset ", test.offset, ": ", test.text,
                              " (", test.reason, ")")));
  }
  // Extreme nesting must end in an ordinary error. Only the message's end is compared.
  EXPECT_THAT([] { OptionsDict().AddSubdictFromString(std::string(200000, '(')); },
              Raises(EndsWith("(Groups are nested too deeply)")));
}

}  // namespace
}  // namespace tyxlab
