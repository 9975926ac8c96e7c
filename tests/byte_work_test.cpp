// The byte work of the load and the queries: each function that uses the
// processor's vector instructions where it has them gives the same answer as
// its plain loop (or as zlib) on every length, alignment and byte value.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "timetable/adler32.h"
#include "timetable/byte_table.h"

namespace {

std::string RandomBytes(std::mt19937& rng, std::size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

// Lengths around the widths the vector forms take at a time (16, 32, 64)
// and zlib's block of sums (5552).
const std::vector<std::size_t> kLengths = {0,  1,  2,   15,  16,  17,  31,   32,   33,   63,   64,    65,
                                           95, 127, 128, 129, 200, 1000, 5551, 5552, 5553, 11104, 70001};

TEST(ByteWork, TranslationMatchesThePlainLoop) {
  std::mt19937 rng(19);
  for (int round = 0; round < 3; ++round) {
    tt::ByteTable table;
    for (std::size_t i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(rng());
    for (std::size_t n : kLengths) {
      for (std::size_t offset : {0u, 1u, 7u}) {
        const std::string from = RandomBytes(rng, n + offset);
        std::string fast(n + offset, 'x'), plain(n + offset, 'x');
        tt::TranslateBytes(table, from.data() + offset, fast.data() + offset, n);
        tt::TranslateBytesPlainLoop(table, from.data() + offset, plain.data() + offset, n);
        ASSERT_EQ(fast, plain) << "length " << n << " offset " << offset;
        // In place, as the load does it.
        std::string inPlace = from;
        tt::TranslateBytes(table, inPlace.data() + offset, inPlace.data() + offset, n);
        ASSERT_EQ(inPlace.substr(offset), plain.substr(offset)) << "in place, length " << n;
        ASSERT_EQ(inPlace.substr(0, offset), from.substr(0, offset));
      }
    }
  }
  // Every byte value through the table once.
  tt::ByteTable reverse;
  std::string all;
  for (int i = 0; i < 256; ++i) {
    reverse[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
    all += static_cast<char>(i);
  }
  std::string out(256, '\0');
  tt::TranslateBytes(reverse, all.data(), out.data(), all.size());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(static_cast<unsigned char>(out[static_cast<std::size_t>(i)]), 255 - i);
}

TEST(ByteWork, FindFirstOf3MatchesAPlainSearch) {
  std::mt19937 rng(3);
  for (std::size_t n : kLengths) {
    // Sparse hits: a text of letters with a few marks at random places.
    std::string text(n, 'a');
    for (char& c : text) c = static_cast<char>('a' + rng() % 20);
    for (std::size_t k = 0; k < n / 50; ++k) text[rng() % n] = "|#\xA3"[rng() % 3];
    for (std::size_t from : {std::size_t{0}, std::size_t{1}, n / 3, n > 0 ? n - 1 : 0, n, n + 5}) {
      std::size_t expected = from >= n ? std::string::npos : text.find_first_of("|#\xA3", from);
      if (expected == std::string::npos) expected = n;
      ASSERT_EQ(tt::FindFirstOf3(text, from, '|', '#', '\xA3'), expected) << "length " << n << " from " << from;
    }
  }
  // Each position of a 200-byte text as the only hit, searched from each
  // position up to it and just past it.
  for (std::size_t at = 0; at < 200; ++at) {
    std::string text(200, 'z');
    text[at] = '#';
    for (std::size_t from = 0; from <= at + 1 && from < 200; from += 13)
      ASSERT_EQ(tt::FindFirstOf3(text, from, '|', '#', '!'), from <= at ? at : 200u) << at << " " << from;
  }
}

TEST(ByteWork, FindTextMatchesTheStandardFind) {
  std::mt19937 rng(7);
  // Keys of one to six bytes over a small alphabet, so that first and last
  // bytes often match where the middle does not; each searched from several
  // offsets of texts of every length class, hits near block edges included.
  const std::vector<std::string> keys = {"a", "ab", "aba", "abca", "\xB1\xB1\xBE\xA9", "aaaaaa", "cbacba"};
  for (std::size_t n : kLengths) {
    std::string text(n, 'a');
    for (char& c : text) c = "abc\xB1"[rng() % 4];
    for (const std::string& key : keys) {
      for (std::size_t from : {std::size_t{0}, std::size_t{1}, n / 3, n > 0 ? n - 1 : 0, n, n + 5}) {
        ASSERT_EQ(tt::FindText(text, key, from), std::string_view(text).find(key, from))
            << "length " << n << " key " << key << " from " << from;
      }
    }
  }
  // A key at each place of a text that holds it once, its first and last
  // bytes strewn everywhere else.
  const std::string key = "xyzw";
  for (std::size_t at = 0; at + key.size() <= 100; ++at) {
    std::string text(100, 'x');
    for (std::size_t i = 1; i < text.size(); i += 2) text[i] = 'w';
    text.replace(at, key.size(), key);
    for (std::size_t from = 0; from <= at + 1; from += 7)
      ASSERT_EQ(tt::FindText(text, key, from), std::string_view(text).find(key, from)) << at << " " << from;
  }
  EXPECT_EQ(tt::FindText("abc", "", 2), 2u);
  EXPECT_EQ(tt::FindText("abc", "abcd"), std::string_view::npos);
}

TEST(ByteWork, Adler32MatchesZlib) {
  std::mt19937 rng(32);
  for (std::size_t n : kLengths) {
    for (const std::string& data : {RandomBytes(rng, n), std::string(n, '\xFF')}) {
      const auto* bytes = reinterpret_cast<const Bytef*>(data.data());
      const auto zlibSum = static_cast<std::uint32_t>(adler32(adler32(0, nullptr, 0), bytes, static_cast<uInt>(n)));
      ASSERT_EQ(tt::Adler32(1, data.data(), n), zlibSum) << "length " << n;
      ASSERT_EQ(tt::Adler32PlainLoop(1, data.data(), n), zlibSum) << "length " << n;
      // Carried on over pieces, as the inflater gives them.
      std::uint32_t carried = 1;
      for (std::size_t at = 0; at < n;) {
        const std::size_t piece = std::min<std::size_t>(n - at, 1 + rng() % 3000);
        carried = tt::Adler32(carried, data.data() + at, piece);
        at += piece;
      }
      ASSERT_EQ(carried, zlibSum) << "in pieces, length " << n;
    }
  }
}

}  // namespace
