#include <QSettings>
#include <QStandardPaths>
#include <QtTest>
#include <map>

#include "platform/settings.h"
#include "test_util.h"

using testutil::G;

namespace {

std::string ToGbkEntry(const QString& s) { return G(s.toStdString()); }

class MemoryBackend final : public SettingsBackend {
 public:
  std::map<std::string, std::string, std::less<>> values;
  bool failWrites = false;
  std::optional<std::string> Read(std::string_view name) override {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  void Write(std::string_view name, std::string_view gbk) override {
    if (failWrites) throw std::runtime_error("read-only");
    values[std::string(name)] = std::string(gbk);
  }
};

}  // namespace

class SettingsTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("WEXUR_YP")).clear();
  }

  void defaultsOnAFreshMachine() {
    QSettingsBackend store;
    MainSettings m = LoadMainSettings(store);
    QCOMPARE(m.click, std::string("0"));
    QCOMPARE(m.softKeyboard, std::string("0"));
    QCOMPARE(m.msg, std::string("0"));
    QCOMPARE(m.ver, std::string("0"));
    QVERIFY(m.stationPairHistory.empty() && m.trainNumberHistory.empty() && m.stationHistory.empty());
  }

  void valuesSurviveAFreshStart() {
    {
      QSettingsBackend store;
      WriteSetting(store, "ZZ", G("上海 广州 北京 上海"));
      WriteSetting(store, "Click", "1");
      WriteSetting(store, "CC", "");
    }
    QSettingsBackend again;
    MainSettings m = LoadMainSettings(again);
    QCOMPARE(m.stationPairHistory, G("上海 广州 北京 上海"));
    QCOMPARE(m.click, std::string("1"));
    QVERIFY(again.Read("CC").has_value());  // present and empty after clearing
    QCOMPARE(*again.Read("CC"), std::string());
  }

  void historyGrowsNewestFirst() {
    std::string pairs;
    pairs = PrependHistory(G("北京 上海"), pairs);
    pairs = PrependHistory(G("上海 广州"), pairs);
    QCOMPARE(pairs, G("上海 广州 北京 上海"));
    QCOMPARE(PrependHistory("G1", "  K2  "), std::string("G1 K2"));
  }

  void longValuesAreCutAtACharacterBoundary() {
    MemoryBackend store;
    std::string ascii(301, 'A');
    WriteSetting(store, "CC", ascii);
    QCOMPARE(store.values["CC"].size(), size_t(300));

    // 'A' then 150 two-byte characters: byte 300 would split the last one.
    std::string mixed = "A";
    for (int i = 0; i < 150; ++i) mixed += G("京");
    WriteSetting(store, "ZZ", mixed);
    QCOMPARE(store.values["ZZ"].size(), size_t(299));
    QCOMPARE(store.values["ZZ"].substr(297), G("京"));
  }

  // A long history keeps its newest entries: what is stored is the front
  // of the history, cut to 300 bytes and never inside a two-byte character.
  void longHistoryKeepsTheNewest_data() {
    QTest::addColumn<QString>("suffix");  // each entry: a three-digit number, then this
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("stored");  // bytes kept
    // "100G " ...: 5 bytes an entry, 60 entries end at byte 299, the blank after them is byte 300.
    QTest::newRow("train numbers") << "G" << 100 << 300;
    // "060站站 ": 8 bytes an entry; byte 300 is the lead byte of the 38th entry's first 站.
    QTest::newRow("cut inside a character") << "站站" << 60 << 299;
  }

  void longHistoryKeepsTheNewest() {
    QFETCH(QString, suffix);
    QFETCH(int, entries);
    QFETCH(int, stored);
    std::string history;
    std::vector<std::string> newestFirst;
    for (int i = 1; i <= entries; ++i) {
      const std::string entry = ToGbkEntry(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')) + suffix);
      history = PrependHistory(entry, history);
      newestFirst.insert(newestFirst.begin(), entry);
    }
    std::string full;
    for (const std::string& e : newestFirst) full += (full.empty() ? "" : " ") + e;
    QCOMPARE(history, full);
    MemoryBackend store;
    WriteSetting(store, "CC", history);
    QCOMPARE(store.values["CC"], full.substr(0, static_cast<std::size_t>(stored)));
    QVERIFY(store.values["CC"].starts_with(newestFirst.front() + " "));
    QVERIFY(store.values["CC"].find(newestFirst.back()) == std::string::npos);
  }

  void writeFailuresAreIgnored() {
    MemoryBackend store;
    store.failWrites = true;
    WriteSetting(store, "ZZ", "x");  // must not throw
    QVERIFY(store.values.empty());
  }
};

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
