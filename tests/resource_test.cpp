#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_util.h"
#include "timetable/loader.h"
#include "timetable/model.h"
#include "timetable/gbk.h"
#include "timetable/resource.h"

namespace {

std::string AllBytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return s;
}

TEST(Resource, PackThenUnpackRoundTripsEverySize) {
  // Small sizes put the segment ends beyond the data; larger ones use all four tables.
  for (std::size_t n : {0u, 1u, 5u, 6u, 17u, 18u, 100u, 4096u, 100003u}) {
    std::string plain = AllBytes(n);
    EXPECT_EQ(tt::UnpackResource(tt::PackResource(plain)), plain) << "N=" << n;
  }
}

TEST(Resource, ScramblingUsesFourSegmentsForLongTexts) {
  const std::uint32_t n = 1600;  // q = 100: ends 305, 711, 1217
  EXPECT_EQ(tt::SegmentOfByte(n, 0), 0);
  EXPECT_EQ(tt::SegmentOfByte(n, 305), 0);
  EXPECT_EQ(tt::SegmentOfByte(n, 306), 1);
  EXPECT_EQ(tt::SegmentOfByte(n, 711), 1);
  EXPECT_EQ(tt::SegmentOfByte(n, 712), 2);
  EXPECT_EQ(tt::SegmentOfByte(n, 1217), 2);
  EXPECT_EQ(tt::SegmentOfByte(n, 1218), 3);
  EXPECT_EQ(tt::SegmentOfByte(n, 1599), 3);

  // A text of one repeated byte comes out as one byte value per segment.
  std::string s = tt::ScrambleText(std::string(n, 'A'));
  for (std::uint32_t i = 0; i < n; ++i)
    ASSERT_EQ(static_cast<unsigned char>(s[i]), tt::ScrambleTable(tt::SegmentOfByte(n, i))['A']) << i;
  EXPECT_NE(s[0], s[306]);
}

TEST(Resource, TinyTextsLieInTheFirstSegment) {
  // With N < 16 the first segment ends at byte 5, the second at 11, the third at 17.
  for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(tt::SegmentOfByte(6, i), 0);
  EXPECT_EQ(tt::SegmentOfByte(12, 11), 1);
  EXPECT_EQ(tt::SegmentOfByte(15, 14), 2);
}

TEST(Resource, TablesAreInverse) {
  for (int seg = 0; seg < 4; ++seg)
    for (int b = 0; b < 256; ++b)
      ASSERT_EQ(tt::UnscrambleTable(seg)[tt::ScrambleTable(seg)[b]], b);
}

TEST(Resource, InflateKeepsExactlyNBytesAndRewinds) {
  const std::string res = tt::PackResource("abcdef");
  tt::ResourceBuffer b{res, 7};
  tt::InflateResource(b);
  EXPECT_EQ(b.bytes, tt::ScrambleText("abcdef"));
  EXPECT_EQ(b.position, 0u);
}

struct BadResource {
  const char* what;
  std::string bytes;
};

TEST(Resource, BrokenResourcesAreRejected) {
  std::string good = tt::PackResource(std::string(1000, 'x'));
  std::string longer = good;
  longer[1] = 8;  // announces 2024 bytes, the stream holds 1000
  std::string corrupt = good;
  for (std::size_t i = 6; i < corrupt.size(); ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
  std::string shorter = good;
  shorter[1] = 2;  // announces 488 bytes, the stream holds 1000
  const BadResource cases[] = {
      {"fewer bytes announced than the stream holds", shorter},
      {"last byte missing", good.substr(0, good.size() - 1)},
      {"a byte after the stream", good + 'x'},
      {"checksum flipped", good.substr(0, good.size() - 1) + static_cast<char>(good.back() ^ 1)},
      {"empty", ""},
      {"short header", std::string("\x01\x00\x00", 3)},
      {"header only", std::string("\x01\x00\x00\x00", 4)},
      {"truncated stream", good.substr(0, good.size() / 2)},
      {"fewer bytes than announced", longer},
      {"corrupt stream", corrupt},
  };
  for (const auto& c : cases) {
    tt::ResourceBuffer b{c.bytes, 0};
    EXPECT_THROW(tt::InflateResource(b), tt::ResourceError) << c.what;
  }
}

// A resource that does not decode exactly, or that holds no station or no
// train, is no timetable: the loader refuses it and publishes no train.
TEST(Loader, OnlyAWholeTimetableLoads) {
  const std::string good = testutil::PackReadable(
      "v1\n#\n2023-12-15\n#\n北京 BJ\n上海 SH\n#\nG1|高速动车|Q|北京 09:00 09:00 0 上海 13:00 13:00 1318|00000\n#\n553|933|||\n");
  ASSERT_GT(good.size(), 20u);
  auto flip = [](std::string s, std::size_t at, int bit) {
    s[at] = static_cast<char>(s[at] ^ (1 << bit));
    return s;
  };
  struct Case {
    std::string what;
    std::string bytes;
    bool loads;
  };
  std::vector<Case> cases = {
      {"good", good, true},
      {"checksum flipped", flip(good, good.size() - 1, 0), false},
      {"last byte missing", good.substr(0, good.size() - 1), false},
      {"N = 0", tt::PackResource(""), false},
      {"a stream of zeros", std::string(64, '\0'), false},
      {"a text of only #", tt::PackResource("#"), false},
      {"no train", testutil::PackReadable("v\n#\nd\n#\nA a\n"), false},
      {"no station", testutil::PackReadable("v\n#\nd\n#\n#\nK1|t|Q|A 01:00 01:00 0|x\n"), false},
  };
  cases.push_back({"a flipped body bit", flip(good, good.size() / 2, 3), false});
  for (const Case& c : cases) {
    tt::TimetableDb db;
    bool versionPosted = false;
    const tt::LoadOutcome r = tt::LoadTimetableFrom(c.bytes, db, {}, [&](const std::string&) { versionPosted = true; });
    EXPECT_EQ(r.ok, c.loads) << c.what << ": " << r.error;
    EXPECT_EQ(r.error.empty(), c.loads) << c.what;
    EXPECT_EQ(versionPosted, c.loads) << c.what;
    EXPECT_EQ(db.TrainCount(), c.loads ? 1 : 0) << c.what;
    EXPECT_TRUE(db.Ready()) << c.what;
  }
}

// No single-bit flip anywhere in the resource loads a changed timetable: it
// fails, or (a flip in the padding bits after the last deflate code) it
// decodes to the very same text.
TEST(Loader, NoFlippedBitLoadsChangedStops) {
  const std::string good = testutil::PackReadable(
      "v1\n#\n2023-12-15\n#\n北京 BJ\n上海 SH\n#\nG1|高速动车|Q|北京 09:00 09:00 0 上海 13:00 13:00 1318|00000\n#\n553|933|||\n");
  const std::string plain = tt::UnpackResource(good);
  int refused = 0;
  for (std::size_t at = 0; at < good.size(); ++at)
    for (int bit = 0; bit < 8; ++bit) {
      std::string bytes = good;
      bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
      tt::TimetableDb db;
      if (tt::LoadTimetableFrom(bytes, db).ok) EXPECT_EQ(tt::UnpackResource(bytes), plain) << at << ":" << bit;
      else ++refused;
    }
  EXPECT_GT(refused, static_cast<int>(good.size()) * 8 - 8);
}

TEST(Loader, MessagesQuoteRecordsInUtf8CutShort) {
  std::string name;
  for (int i = 0; i < 30; ++i) name += "北京";  // 60 characters, no pinyin code
  tt::TimetableDb db;
  const tt::LoadOutcome r = tt::LoadTimetableFrom(testutil::PackReadable("v\n#\nd\n#\n" + name + "\n"), db);
  ASSERT_FALSE(r.ok);
  std::string expected = "\"";
  for (int i = 0; i < 20; ++i) expected += "北京";
  expected += "…\"";
  EXPECT_NE(r.error.find("station record 1 without a pinyin code: " + expected), std::string::npos) << r.error;
  EXPECT_EQ(r.error.find(testutil::G("北京")), std::string::npos) << "no GBK bytes in the message";
}

TEST(QuoteForMessage, EscapesControlCharactersAndCutsAtTheLimit) {
  EXPECT_EQ(tt::QuoteForMessage("a\tb\nc\x01\x7f"), "\"a\\tb\\nc\\x01\\x7F\"");
  EXPECT_EQ(tt::QuoteForMessage("say \"hi\" \\"), "\"say \\\"hi\\\" \\\\\"");
  EXPECT_EQ(tt::QuoteForMessage("\xff\xfe北"), "\"\\xFF\\xFE北\"");  // not UTF-8: byte by byte
  EXPECT_EQ(tt::QuoteForMessage("\xc2\x85"), "\"\\xC2\\x85\"");        // a C1 control character
  EXPECT_EQ(tt::QuoteForMessage(std::string(40, 'x')), "\"" + std::string(40, 'x') + "\"");
  EXPECT_EQ(tt::QuoteForMessage(std::string(41, 'x')), "\"" + std::string(40, 'x') + "…\"");
  EXPECT_EQ(tt::QuoteForMessage("上海虹桥", 2), "\"上海…\"");
  EXPECT_EQ(tt::QuoteForMessage(""), "\"\"");
}

}  // namespace
