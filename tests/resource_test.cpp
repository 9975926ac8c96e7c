#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_folder.h"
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

// Sound streams of every zlib level (stored, fixed and dynamic blocks) come
// out byte for byte, whole or read in small pieces.
TEST(Resource, EveryCompressionLevelInflatesExactly) {
  std::string text;
  std::uint32_t x = 12345;
  for (int i = 0; i < 300000; ++i) {
    x = x * 1103515245u + 12345u;
    text += (i / 5000) % 2 ? static_cast<char>(x >> 24) : static_cast<char>('a' + i % 7);
  }
  for (int level : {0, 1, 6, 9}) {
    uLongf size = compressBound(text.size());
    std::string stream(size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                        text.size(), level),
              Z_OK);
    stream.resize(size);
    const auto n = static_cast<std::uint32_t>(text.size());
    std::string resource{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF), static_cast<char>(n >> 16 & 0xFF),
                         static_cast<char>(n >> 24)};
    resource += stream;
    EXPECT_EQ(tt::InflateResource(resource), text) << "level " << level;
    tt::ResourceTextReader reader(resource, /*unscramble=*/false);
    std::string pieces;
    char piece[777];
    while (const std::size_t got = reader.Read(piece, sizeof piece)) pieces.append(piece, got);
    reader.Finish();
    EXPECT_EQ(pieces, text) << "level " << level;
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
// train, is no timetable: the loader refuses it and publishes no train. A
// failure before decoding (the local pages could not be written) ends the
// same way.
TEST(Loader, OnlyAWholeTimetableLoads) {
  const std::string good = testutil::PackReadable(
      "v1\n#\n2023-12-15\n#\n北京 BJ\n上海 SH\n#\nG1|高速动车|Q|北京 09:00 09:00 0 上海 13:00 13:00 1318|00000\n#\n553|933|||\n");
  ASSERT_GT(good.size(), 20u);
  auto flip = [](std::string s, std::size_t at, int bit) {
    s[at] = static_cast<char>(s[at] ^ (1 << bit));
    return s;
  };
  std::string inverted = good;
  for (std::size_t i = 8; i < inverted.size(); ++i) inverted[i] = static_cast<char>(~inverted[i]);
  const std::function<void()> pagesFail = [] { throw std::runtime_error("disk full"); };
  struct Case {
    std::string what;
    std::string bytes;
    bool loads;
    std::function<void()> prepare = {};
  };
  const Case cases[] = {
      {"good", good, true},
      {"checksum flipped", flip(good, good.size() - 1, 0), false},
      {"last byte missing", good.substr(0, good.size() - 1), false},
      {"first half only", good.substr(0, good.size() / 2), false},
      {"no bytes", "", false},
      {"three bytes of text", "abc", false},
      {"N = 0", tt::PackResource(""), false},
      {"a stream of zeros", std::string(64, '\0'), false},
      {"every byte after the header inverted", inverted, false},
      {"a flipped body bit", flip(good, good.size() / 2, 3), false},
      {"a text of only #", tt::PackResource("#"), false},
      {"no train", testutil::PackReadable("v\n#\nd\n#\nA a\n"), false},
      {"a station without its code, no train", testutil::PackReadable("v\n#\nd\n#\nNameOnly\n"), false},
      {"no station", testutil::PackReadable("v\n#\nd\n#\n#\nK1|t|Q|A 01:00 01:00 0|x\n"), false},
      {"good, but the local pages fail", good, false, pagesFail},
  };
  for (const Case& c : cases) {
    tt::TimetableDb db;
    bool versionPosted = false;
    const tt::LoadOutcome r =
        tt::LoadTimetableFrom(c.bytes, db, c.prepare, [&](const std::string&) { versionPosted = true; });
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

// A resource whose length field announces more text than a timetable can
// hold is refused before anything is inflated or allocated for it, and the
// output of an honest but short stream grows only with what it yields.
TEST(Resource, AnnouncementsAreNotTrusted) {
  const std::string stream = tt::PackResource(std::string(5000, 'x')).substr(4);
  auto announcing = [&](std::uint32_t n) {
    std::string r(4, '\0');
    for (int i = 0; i < 4; ++i) r[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return r + stream;
  };
  struct Case {
    const char* what;
    std::uint32_t announced;
    const char* message;
  };
  const Case cases[] = {
      {"4 GiB", 0xFFFFFFFFu, "announces 4294967295 bytes"},
      {"one byte over the bound", tt::kMaxTimetableTextBytes + 1, "more than a timetable can hold"},
      {"the bound itself, from 5000 bytes of text", tt::kMaxTimetableTextBytes, "fewer bytes inflated"},
      {"twice the text", 10000, "fewer bytes inflated"},
      {"one byte short", 4999, "more bytes inflated"},
  };
  for (const Case& c : cases) {
    tt::ResourceBuffer b{announcing(c.announced), 0};
    try {
      tt::InflateResource(b);
      ADD_FAILURE() << c.what << ": inflated";
    } catch (const tt::ResourceError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
  tt::ResourceBuffer exact{announcing(5000), 0};
  tt::InflateResource(exact);
  EXPECT_EQ(exact.bytes, tt::ScrambleText(std::string(5000, 'x')));
  EXPECT_THROW(tt::PackResource(std::string(tt::kMaxTimetableTextBytes + std::size_t{1}, 'x')), tt::ResourceError);
}

// Texts long enough to need several enlargements of the output inflate
// exactly, whatever their compression ratio.
TEST(Resource, LongTextsInflateExactlyWhateverTheirRatio) {
  std::string random(3'000'000, '\0');
  std::uint32_t s = 7;
  for (char& c : random) {
    s = s * 1664525u + 1013904223u;
    c = static_cast<char>(s >> 24);
  }
  for (const std::string& text : {std::string(20'000'000, 'z'), random}) {
    tt::ResourceBuffer b{tt::PackResource(text), 0};
    tt::InflateResource(b);
    ASSERT_EQ(b.bytes.size(), text.size());
    EXPECT_EQ(b.bytes, tt::ScrambleText(text));
  }
}

struct FileCase {
  const char* what;
  std::string path;
  bool ok;
  const char* reason;  // a piece of the error
};

// Files that are no timetable are refused by what they are, before they are
// read whole: the error says why; the caller names the file.
TEST(TimetableFile, HostileFilesAreRefusedBeforeTheyAreReadWhole) {
  testutil::TempFolder dir("ttfile");
  const std::string good = testutil::PackReadable(
      "v1\n#\n2023-12-15\n#\n北京 BJ\n上海 SH\n#\nG1|高速动车|Q|北京 09:00 09:00 0 上海 13:00 13:00 1318|00000\n#\n553|933|||\n");
  testutil::WriteFile(dir / "good.res", good);
  // A valid timetable with 4 GiB appended: a sparse file, so the test
  // writes almost nothing.
  testutil::WriteFile(dir / "appended.res", good);
  std::filesystem::resize_file(dir / "appended.res", good.size() + (std::uint64_t{4} << 30));
  testutil::WriteFile(dir / "over.res", good + std::string(tt::kMaxTimetableFileBytes + 1 - good.size(), 'x'));
  testutil::WriteFile(dir / "zeros.res", std::string(100000, '\0'));
  testutil::WriteFile(dir / "text.res", "v1\n#\n2023-12-15\n");
  testutil::WriteFile(dir / "empty.res", "");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.res");

  const FileCase cases[] = {
      {"a timetable", dir / "good.res", true, ""},
      {"an empty file", dir / "empty.res", true, ""},
      {"a pipe nobody writes to", dir / "pipe", true, ""},
      {"4 GiB appended", dir / "appended.res", false, "is larger than 64 MB (4294"},
      {"one byte over the bound", dir / "over.res", false, "is larger than 64 MB"},
      {"/dev/zero", "/dev/zero", false, "is no timetable resource"},
      {"zeros", dir / "zeros.res", false, "is no timetable resource"},
      {"a text", dir / "text.res", false, "is no timetable resource"},
      {"a directory", dir / "folder.res", false, "is a directory"},
      {"the root folder", "/", false, "is a directory"},
      {"no such file", dir / "missing.res", false, "No such file or directory"},
  };
  for (const FileCase& c : cases) {
    const tt::FileRead r = tt::ReadTimetableFile(c.path);
    EXPECT_EQ(r.ok, c.ok) << c.what << ": " << r.error;
    if (c.ok) {
      EXPECT_TRUE(r.error.empty()) << c.what;
    } else {
      EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.what << ": " << r.error;
      EXPECT_TRUE(r.bytes.empty()) << c.what;
    }
  }
  EXPECT_EQ(tt::ReadTimetableFile(dir / "good.res").bytes, good);
  // Without the head check, a device is read up to the bound and no further.
  const tt::FileRead zeros = tt::ReadFileUpTo("/dev/zero", 100000);
  EXPECT_FALSE(zeros.ok);
  EXPECT_NE(zeros.error.find("holds more than"), std::string::npos) << zeros.error;
  EXPECT_EQ(tt::ReadFileUpTo(dir / "zeros.res", 100000).bytes, std::string(100000, '\0'));
  EXPECT_FALSE(tt::ReadFileUpTo(dir / "zeros.res", 99999).ok);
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
