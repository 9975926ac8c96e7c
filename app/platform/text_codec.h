// GBK <-> QString at the GUI edge.
#pragma once

#include <QString>
#include <string>
#include <string_view>

QString FromGbk(std::string_view gbk);
std::string ToGbk(const QString& text);
