/*
 * Converts GBK bytes to QString and back, going through UTF-8.
 */
#include "platform/text_codec.h"

#include "timetable/gbk.h"

QString FromGbk(std::string_view gbk) { return QString::fromStdString(tt::GbkToUtf8(gbk)); }

std::string ToGbk(const QString& text) { return tt::Utf8ToGbkLossy(text.toStdString()); }
