// File sets stored as one value (the browser keeps them so): what is
// written reads back the same, and any other value is ignored whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/stored_set.h"
#include "tests/support/heap_fixture.h"

namespace {

std::vector<std::string> Utf8(const std::vector<String>& texts) {
  std::vector<std::string> out;
  for (const String& t : texts) out.push_back(t.ToUtf8());
  return out;
}

TEST(StoredSet, WhatIsWrittenReadsBackTheSame) {
  twtest::StartCollector();
  const std::vector<std::vector<std::string>> sets = {
      {"abcz!9qqq", "999990250000100"}, {"", ""}, {"a\nb", "12\n34"}, {"\xc3\xa9t\xc3\xa9", ""}};
  for (const auto& texts : sets) {
    std::vector<String> in;
    for (const std::string& t : texts) in.push_back(String::FromUtf8(t));
    std::vector<String> out;
    ASSERT_TRUE(DecodeStoredSet(EncodeStoredSet(in), texts.size(), &out)) << texts[0];
    EXPECT_EQ(Utf8(out), texts);
  }
}

TEST(StoredSet, AnyOtherValueIsIgnoredWhole) {
  twtest::StartCollector();
  const std::string good = "file set 1\n3\nabc5\n00100";
  struct Case {
    const char* name;
    std::string value;
  } cases[] = {
      {"empty", ""},
      {"another format", "[\"abc\",\"00100\"]"},
      {"another version", "file set 2\n3\nabc5\n00100"},
      {"cut in a text", good.substr(0, good.size() - 2)},
      {"cut before the second text", "file set 1\n3\nabc"},
      {"one byte too many", good + "x"},
      {"a length past the end", "file set 1\n3\nabc99\n00100"},
      {"a length that is not a number", "file set 1\n3\nabc5x\n00100"},
      {"an empty length", "file set 1\n\nabc"},
      {"a huge length", "file set 1\n99999999999999999999\nabc"},
      {"no line feed after a length", "file set 1\n3"},
  };
  for (const Case& c : cases) {
    std::vector<String> texts = {String("kept")};
    EXPECT_FALSE(DecodeStoredSet(c.value, 2, &texts)) << c.name;
    EXPECT_EQ(Utf8(texts), std::vector<std::string>{"kept"}) << c.name;
  }
  std::vector<String> texts;
  EXPECT_TRUE(DecodeStoredSet(good, 2, &texts));
  EXPECT_EQ(Utf8(texts), (std::vector<std::string>{"abc", "00100"}));
}

// A set stored before a file joined it is still whole: the file reads as
// empty. Fewer texts than the set's required ones are not.
TEST(StoredSet, ASetStoredBeforeAFileJoinedItReadsThatFileAsEmpty) {
  twtest::StartCollector();
  const std::string twoTexts = "file set 1\n3\nabc5\n00100";
  std::vector<String> texts;
  ASSERT_TRUE(DecodeStoredSet(twoTexts, 3, &texts, 2));
  EXPECT_EQ(Utf8(texts), (std::vector<std::string>{"abc", "00100", ""}));
  EXPECT_FALSE(DecodeStoredSet("file set 1\n3\nabc", 3, &texts, 2)) << "one text is too few";
  EXPECT_FALSE(DecodeStoredSet(twoTexts, 3, &texts)) << "every text required";
  EXPECT_FALSE(DecodeStoredSet(twoTexts.substr(0, twoTexts.size() - 1), 3, &texts, 2));
}

}  // namespace
