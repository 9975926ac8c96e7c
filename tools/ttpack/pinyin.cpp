/*
 * Turns UTF-8 station names into upper-case pinyin initials of at most five letters. MakeInitials
 * first looks for the whole name in kPinyin, whose readings InitialsOfPinyin reduces to their
 * first letters. Otherwise it reads the name one character at a time through a lookup table.
 * InitialOfCharacter builds that table once, from the per-letter character runs of
 * kHanziByInitial, and then lets kPlaceReadings overwrite the letters of characters that place
 * names read differently.
 */
#include "pinyin.h"

#include <cctype>
#include <unordered_map>

namespace ttpack {
namespace {

// Both views point into string literals, so the table can be constexpr and needs no allocation.
struct Entry {
  std::string_view name;    // UTF-8
  std::string_view pinyin;  // one syllable per character, separated by blanks
};

// Readings of whole station names: stations of the 2019 trains that the
// current station list no longer holds, whose names hold characters of more
// than one reading.
constexpr Entry kPinyin[] = {
    {"普湾", "pu wan"},
    {"武夷山东", "wu yi shan dong"},
    {"咸阳秦都", "xian yang qin du"},
    {"中川机场", "zhong chuan ji chang"},
    {"赛乌苏", "sai wu su"},
    {"朝阳", "chao yang"},
    {"金山园区", "jin shan yuan qu"},
    {"讷尔克气", "ne er ke qi"},
    {"大杨树东", "da yang shu dong"},
    {"兴安岭", "xing an ling"},
    {"完工", "wan gong"},
    {"乌鲁布铁", "wu lu bu tie"},
    {"连珠山", "lian zhu shan"},
    {"大乌苏", "da wu su"},
    {"永胜", "yong sheng"},
    {"向阳川", "xiang yang chuan"},
    {"双龙山", "shuang long shan"},
    {"温根托海", "wen gen tuo hai"},
    {"伊敏索木", "yi min suo mu"},
    {"扎罗木得", "zha luo mu de"},
    {"乌固诺尔", "wu gu nuo er"},
    {"赫尔洪得", "he er hong de"},
    {"扎赉诺尔", "zha lai nuo er"},
    {"虎尔虎拉", "hu er hu la"},
    {"黄泥崴子", "huang ni wai zi"},
    {"松江河", "song jiang he"},
    {"二岔", "er cha"},
    {"火炬沟", "huo ju gou"},
    {"安平", "an ping"},
    {"温泉寺", "wen quan si"},
    {"叆河", "ai he"},
    {"天桥", "tian qiao"},
    {"古城子", "gu cheng zi"},
    {"姚千户屯", "yao qian hu tun"},
    {"东南营子", "dong nan ying zi"},
    {"安庆沟", "an qing gou"},
    {"莲花山", "lian hua shan"},
    {"木头营子", "mu tou ying zi"},
    {"四合", "si he"},
    {"嘎什甸子", "ga shi dian zi"},
    {"瓦房", "wa fang"},
    {"六道河", "liu dao he"},
    {"哈尔巴岭", "ha er ba ling"},
    {"榆树川", "yu shu chuan"},
    {"石人", "shi ren"},
    {"欧里", "ou li"},
    {"齐哈日格图", "qi ha ri ge tu"},
    {"白沙沱", "bai sha tuo"},
    {"白马", "bai ma"},
    {"碑木镇", "bei mu zhen"},
    {"大足", "da zu"},
    {"小南海", "xiao nan hai"},
    {"沙湾", "sha wan"},
    {"轸溪", "zhen xi"},
    {"刘沟", "liu gou"},
    {"代湾", "dai wan"},
    {"杨漩", "yang xuan"},
    {"共和", "gong he"},
    {"柏村", "bai cun"},
    {"金口河", "jin kou he"},
    {"关村坝", "guan cun ba"},
    {"尼日", "ni ri"},
    {"苏雄", "su xiong"},
    {"凉红", "liang hong"},
    {"埃岱", "ai dai"},
    {"南尔岗", "nan er gang"},
    {"阿寨", "a zhai"},
    {"白果", "bai guo"},
    {"白石岩", "bai shi yan"},
    {"铁西", "tie xi"},
    {"下普雄", "xia pu xiong"},
    {"拉白", "la bai"},
    {"石门坎", "shi men kan"},
    {"三元坝", "san yuan ba"},
    {"九龙塘", "jiu long tang"},
    {"娄山关", "lou shan guan"},
    {"沙马拉达", "sha ma la da"},
    {"弯坵", "wan qiu"},
    {"铜鼓溪", "tong gu xi"},
    {"普洱渡", "pu er du"},
    {"曾家坪子", "zeng jia ping zi"},
    {"彝良南", "yi liang nan"},
    {"二道桥", "er dao qiao"},
    {"黄平", "huang ping"},
    {"新平坝", "xin ping ba"},
    {"化处", "hua chu"},
    {"梅花山", "mei hua shan"},
    {"广德号", "guang de hao"},
    {"朝阳地", "chao yang di"},
    {"五十家子", "wu shi jia zi"},
    {"牛家营子", "niu jia ying zi"},
    {"曹家营子", "cao jia ying zi"},
    {"东阳关", "dong yang guan"},
    {"常村", "chang cun"},
    {"新安庄", "xin an zhuang"},
    {"凯北", "kai bei"},
    {"石门子", "shi men zi"},
    {"光明", "guang ming"},
    {"柳树", "liu shu"},
    {"永和", "yong he"},
    {"哈业胡同", "ha ye hu tong"},
    {"石门村", "shi men cun"},
    {"乌兰胡同", "wu lan hu tong"},
    {"查干特格", "cha gan te ge"},
    {"夏拉哈马", "xia la ha ma"},
    {"郭尔奔敖包", "guo er ben ao bao"},
    {"锡林呼都嘎", "xi lin hu du ga"},
    {"德日斯图", "de ri si tu"},
    {"巴彦郭勒", "ba yan guo le"},
    {"白银哈尔", "bai yin ha er"},
    {"乌兰花", "wu lan hua"},
    {"乌兰哈达", "wu lan ha da"},
    {"红旗营", "hong qi ying"},
    {"小白", "xiao bai"},
    {"哈日努拉", "ha ri nu la"},
    {"吉新河", "ji xin he"},
    {"高台子", "gao tai zi"},
    {"大红旗", "da hong qi"},
    {"兴隆店", "xing long dian"},
    {"松江镇", "song jiang zhen"},
    {"三十里堡", "san shi li pu"},
    {"双河镇", "shuang he zhen"},
    {"二道沙河", "er dao sha he"},
    {"九龙", "jiu long"},  // 香港红磡 of the data, see kSubstituteNames in importer.cpp
};

#include "hanzi_initials.inc"

// Characters of several readings whose reading in place names is not the
// most common one.
struct PlaceReading {
  std::string_view character;
  char initial;
};
// The table build applies these entries after the per-letter runs and assigns them, so they
// replace whatever letter the runs gave.
constexpr PlaceReading kPlaceReadings[] = {
    {"长", 'C'},  // 长春, 长沙, 长治: chang
    {"重", 'C'},  // 重庆: chong
    {"厦", 'X'},  // 厦门: xia
    {"堡", 'P'},  // 柴沟堡, 双城堡: pu in the north
    {"坻", 'D'},  // 宝坻: di
    {"泊", 'B'},  // 泊头: bo
    {"曾", 'Z'},  // 曾口: zeng
    {"涡", 'G'},  // 涡阳: guo
    {"茜", 'X'},  // 水茜: xi
};

// Built on the first call as a function-local static and reused afterwards. Keys are views into
// constexpr data, so they stay valid for the whole program.
const std::unordered_map<std::string_view, char>& InitialOfCharacter() {
  static const std::unordered_map<std::string_view, char> table = [] {
    std::unordered_map<std::string_view, char> t;
    // Index letter runs 0 to 25 and gives 'A' + letter, so kHanziByInitial[0] holds the characters
    // read with A.
    for (int letter = 0; letter < 26; ++letter) {
      std::string_view chars = kHanziByInitial[letter];
      // UTF-8: a lead byte and its continuation bytes.
      std::size_t i = 0;
      while (i < chars.size()) {
        std::size_t n = 1;
        while (i + n < chars.size() && (static_cast<unsigned char>(chars[i + n]) & 0xC0) == 0x80) ++n;
        // emplace keeps an existing key, so a character listed under two letters keeps the earlier
        // letter in alphabetical order.
        t.emplace(chars.substr(i, n), static_cast<char>('A' + letter));
        i += n;
      }
    }
    for (const PlaceReading& p : kPlaceReadings) t[p.character] = p.initial;
    return t;
  }();
  return table;
}

}  // namespace

// The known-name result is cut to five letters as well, so "guo er ben ao bao" gives "GEBAB".
// ASCII letters are upper-cased and digits are skipped, so "a1b" gives "AB". Any other ASCII byte,
// such as a blank or a dash, makes the whole result nothing.
std::optional<std::string> MakeInitials(std::string_view name) {
  if (auto known = BuiltInInitials(name)) return known->substr(0, 5);
  const auto& table = InitialOfCharacter();
  std::string out;
  std::size_t i = 0;
  while (i < name.size()) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      if (std::isalpha(c)) out += static_cast<char>(std::toupper(c));
      else if (!std::isdigit(c)) return std::nullopt;
      ++i;
      continue;
    }
    // n counts the lead byte plus the 10xxxxxx continuation bytes that follow, so each lookup key
    // is one whole UTF-8 character.
    std::size_t n = 1;
    while (i + n < name.size() && (static_cast<unsigned char>(name[i + n]) & 0xC0) == 0x80) ++n;
    auto it = table.find(name.substr(i, n));
    if (it == table.end()) return std::nullopt;
    out += it->second;
    i += n;
  }
  // A name of digits only, or an empty name, yields no letters and so gives nothing.
  if (out.empty()) return std::nullopt;
  return out.substr(0, 5);
}

// Extra or leading blanks only reset atStart, so "  zha lai" still gives "ZL". An empty reading
// gives an empty string.
std::string InitialsOfPinyin(std::string_view pinyin) {
  std::string out;
  bool atStart = true;
  for (char c : pinyin) {
    if (c == ' ') {
      atStart = true;
    } else if (atStart) {
      out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
      atStart = false;
    }
  }
  return out;
}

std::optional<std::string> BuiltInInitials(std::string_view name) {
  for (const Entry& e : kPinyin)
    if (e.name == name) return InitialsOfPinyin(e.pinyin);
  return std::nullopt;
}

}  // namespace ttpack
