#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

TEST(Resource, InflateOnlyKeepsNBytesAndRewinds) {
  std::string res = tt::PackResource("abcdef");
  // Announce fewer bytes than the stream holds: only those are kept.
  res[0] = 3;
  tt::ResourceBuffer b{res, 7};
  tt::InflateResource(b);
  EXPECT_EQ(b.bytes.size(), 3u);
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
  const BadResource cases[] = {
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

}  // namespace
