// The current date as the windows see it; tests set their own.
#pragma once

#include <QDate>
#include <QDateTime>
#include <functional>

class Clock {
 public:
  static QDate Today() { return source_ ? source_().date() : QDate::currentDate(); }
  static QDateTime Now() { return source_ ? source_() : QDateTime::currentDateTime(); }
  static void SetSourceForTest(std::function<QDateTime()> source) { source_ = std::move(source); }

 private:
  static inline std::function<QDateTime()> source_;
};

// "M.d": month and day without leading zeros.
inline QString MonthDayText(const QDate& d) {
  return QString::number(d.month()) + QLatin1Char('.') + QString::number(d.day());
}
